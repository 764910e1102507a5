#pragma once
// The links found in a message's text: web addresses and "chat://" links, as ranges of the text. The
// message table fills one per message and the message cells read it. A plain value.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tandivo::chat {

struct ChatMessageComponents {
    // Where one match lies in text, in UTF-16 code units (as the text views measure).
    struct Match {
        size_t location = 0;
        size_t length = 0;
        bool operator==(const Match&) const = default;
    };

    // The pattern of a chat link.
    static constexpr const char* kChatLinkPattern = "(chat://)([a-zA-Z0-9_])+";

    std::optional<std::string> text;
    std::vector<Match> urlsMatches;
    std::vector<Match> chatLinkMatches;

    bool operator==(const ChatMessageComponents&) const = default;
};

}  // namespace tandivo::chat
