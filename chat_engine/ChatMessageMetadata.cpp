/*
 * Turns a picture's address and size into JSON and back, leaving out unset values.
 */
#include "chat_engine/ChatMessageMetadata.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatValues.h"

namespace tandivo::chat {

nlohmann::json ChatMessageMetadata::asDictionary() const {
    nlohmann::json dictionary = nlohmann::json::object();
    if (src) dictionary["src"] = *src;
    if (width != 0) dictionary["width"] = width;
    if (height != 0) dictionary["height"] = height;
    return dictionary;
}

std::optional<ChatMessageMetadata> ChatMessageMetadata::fromDictionaryFactory(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    ChatMessageMetadata metadata;
    metadata.src = textValue(value, "src");
    // A missing size reads as 0, which asDictionary leaves out again, so {"src": "a"} survives the
    // round trip without gaining width or height keys.
    metadata.width = integerValue(value, "width").value_or(0);
    metadata.height = integerValue(value, "height").value_or(0);
    return metadata;
}

}  // namespace tandivo::chat
