#pragma once
// An image message's picture: its download address and size in points. Part of a ChatMessage; a plain
// value.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tandivo::chat {

struct ChatMessageMetadata {
    int64_t width = 0;
    int64_t height = 0;
    std::optional<std::string> src;
    nlohmann::json propertiesDictionary = nlohmann::json::object();

    // {"src": src} when set, plus "width" and "height" as integers when they are not 0.
    nlohmann::json asDictionary() const;
    // Nothing unless value is an object; "src" when it is a text, "width" and "height" when they are
    // numbers (truncated to whole points).
    static std::optional<ChatMessageMetadata> fromDictionaryFactory(const nlohmann::json& value);

    bool operator==(const ChatMessageMetadata&) const = default;
};

}  // namespace tandivo::chat
