#pragma once
// Finds the web links and "chat://" links of a message's text with the message table's two patterns,
// compiled once, case-insensitive, on the text as UTF-16. Text from peers is bounded: only the first
// kMaxAnalysedUnits code units are analysed and each analysis has a budget of matching steps, so a
// crafted text cannot hold the main queue; past the budget the text gets no links (logged). Stateless;
// any thread.
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatMessageComponents.h"

namespace tandivo::chat {

class ChatMessageLinkMatcher {
public:
    ChatMessageLinkMatcher() = delete;

    static constexpr size_t kMaxAnalysedUnits = 10000;
    // In the regex engine's time units (each ten thousand backtracking steps, a fraction of a
    // millisecond): ordinary texts need none, a crafted one is stopped within tens of milliseconds.
    static constexpr int kStepBudget = 50;

    static const char* webLinkPattern();

    // The matches in order, or nothing when the analysis ran out of its budget or the pattern failed.
    static std::optional<std::vector<ChatMessageComponents::Match>> webLinkMatches(const std::u16string& text);
    static std::optional<std::vector<ChatMessageComponents::Match>> chatLinkMatches(const std::u16string& text);

    // The text with both kinds of matches; a kind whose analysis failed has none.
    static ChatMessageComponents analyze(const std::string& text);
};

}  // namespace tandivo::chat
