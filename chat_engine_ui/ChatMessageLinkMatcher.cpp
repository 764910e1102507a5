/*
 * Runs a precompiled ICU pattern over a message's text and returns the hits as ranges of UTF-16
 * units. The text is converted from UTF-8 once and handed to the same search for web links and for
 * chat links; each search cuts it to the size limit and has a step budget of its own. A search
 * that fails answers with nothing, and the combined result then has no links of that kind while
 * the other kind keeps its own.
 */
#include "chat_engine_ui/ChatMessageLinkMatcher.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "platform/foundation/log.h"
#include "platform/ui/utf16.h"

namespace tandivo::chat {
namespace {

using Matches = std::vector<ChatMessageComponents::Match>;

// Compiled once for the process; a compiled pattern is immutable and may be shared by threads.
std::shared_ptr<const icu::RegexPattern> compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) {
        platform::systemLog(std::string("ChatMessageLinkMatcher: pattern not compiled: ") + u_errorName(status));
        return nullptr;
    }
    return compiled;
}

// Counts the engine's time units over one analysis and stops it past the budget.
struct Budget {
    int used = 0;
};

// ICU calls this during a search, with the Budget as context. Calls 1 to 50 return true and let it
// go on; call 51 returns false, which makes find stop with an error status, so the search ends as
// a failure.
UBool spendStep(const void* context, int32_t) {
    auto* budget = static_cast<Budget*>(const_cast<void*>(context));
    return ++budget->used <= ChatMessageLinkMatcher::kStepBudget;
}

std::optional<Matches> matchesOf(const std::shared_ptr<const icu::RegexPattern>& pattern, const std::u16string& text,
                                 const char* kind) {
    if (!pattern) return std::nullopt;
    size_t length = std::min(text.size(), ChatMessageLinkMatcher::kMaxAnalysedUnits);
    // Never cut a surrogate pair in two.
    if (length < text.size() && length > 0 && platform::ui::utf16::isHighSurrogate(text[length - 1])) --length;
    // The false says that the text need not end in a null at this length. The string is a
    // read-only alias of the caller's buffer, so both must outlive the matcher.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(length));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    Budget budget;
    matcher->setMatchCallback(spendStep, &budget, status);
    Matches found;
    while (U_SUCCESS(status) && matcher->find(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        // A hit from unit 4 up to, not including, unit 10 is stored as location 4, length 6.
        found.push_back({static_cast<size_t>(start), static_cast<size_t>(end - start)});
    }
    // Hits found before the stop are dropped with it: a search answers in full or not at all.
    if (U_FAILURE(status)) {
        platform::systemLog(std::string("ChatMessageLinkMatcher: ") + kind + " analysis of " +
                            std::to_string(text.size()) + " units stopped (" + u_errorName(status) +
                            "); the text shows without them");
        return std::nullopt;
    }
    return found;
}

}  // namespace

const char* ChatMessageLinkMatcher::webLinkPattern() {
    return R"RE((?i)\b((?:[a-z][\w-]+:(?:/{1,3}|[a-z0-9%])|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/)(?:[^\s()<>]+|\(([^\s()<>]+|(\([^\s()<>]+\)))*\))+(?:\(([^\s()<>]+|(\([^\s()<>]+\)))*\)|[^\s`!()\[\]{};:'".,<>?«»“”‘’])))RE";
}

std::optional<Matches> ChatMessageLinkMatcher::webLinkMatches(const std::u16string& text) {
    static const auto pattern = compile(webLinkPattern());
    return matchesOf(pattern, text, "web link");
}

std::optional<Matches> ChatMessageLinkMatcher::chatLinkMatches(const std::u16string& text) {
    static const auto pattern = compile(ChatMessageComponents::kChatLinkPattern);
    return matchesOf(pattern, text, "chat link");
}

ChatMessageComponents ChatMessageLinkMatcher::analyze(const std::string& text) {
    ChatMessageComponents components;
    components.text = text;
    const std::u16string units = platform::ui::utf16::fromUtf8(text);
    if (auto web = webLinkMatches(units)) components.urlsMatches = std::move(*web);
    if (auto chat = chatLinkMatches(units)) components.chatLinkMatches = std::move(*chat);
    return components;
}

}  // namespace tandivo::chat
