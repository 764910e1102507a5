// The message table's two link patterns on UTF-16 text, and the bounds that keep a peer's text from
// holding the main queue.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatMessageLinkMatcher.h"
#include "platform/foundation/log.h"
#include "platform/ui/utf16.h"

namespace tandivo::chat {
namespace {

using Match = ChatMessageComponents::Match;

// Match positions count UTF-16 units, so the text is converted before it is cut and each piece is
// turned back. Cutting the UTF-8 bytes would go wrong from the first "é" or emoji on.
std::vector<std::string> found(const std::string& text, const std::vector<Match>& matches) {
    const std::u16string units = platform::ui::utf16::fromUtf8(text);
    std::vector<std::string> texts;
    for (const auto& match : matches) texts.push_back(platform::ui::utf16::toUtf8(units.substr(match.location, match.length)));
    return texts;
}

TEST(ChatMessageLinkMatcher, FindsWebAndChatLinksAsThePatternsSay) {
    struct Case {
        std::string text;
        std::vector<std::string> web;
        std::vector<std::string> chat;
    };
    const std::vector<Case> cases = {
        // Any scheme makes a web link: a chat link is one too, and wins when tapped.
        {"see https://example.org/a and chat://room_1", {"https://example.org/a", "chat://room_1"}, {"chat://room_1"}},
        {"WWW.Example.com/x, then", {"WWW.Example.com/x"}, {}},
        {"(http://en.wikipedia.org/wiki/Foo_(bar))", {"http://en.wikipedia.org/wiki/Foo_(bar)"}, {}},
        {"example.org/path. End", {"example.org/path"}, {}},
        {"say \"http://a.b/c\" now", {"http://a.b/c"}, {}},
        {"javascript:alert(1)", {"javascript:alert(1)"}, {}},
        {"chat://A-b and CHAT://up", {"chat://A-b", "CHAT://up"}, {"chat://A", "CHAT://up"}},
        {"no links here: example . org", {}, {}},
        {"é http://ü.example/ß 😀 chat://x", {"http://ü.example/ß", "chat://x"}, {"chat://x"}},
        {"", {}, {}},
    };
    for (const auto& each : cases) {
        const ChatMessageComponents components = ChatMessageLinkMatcher::analyze(each.text);
        EXPECT_EQ(components.text, each.text);
        EXPECT_EQ(found(each.text, components.urlsMatches), each.web) << each.text;
        EXPECT_EQ(found(each.text, components.chatLinkMatches), each.chat) << each.text;
    }
}

TEST(ChatMessageLinkMatcher, RangesCountUtf16UnitsSoTheyFitTheLabelsText) {
    const ChatMessageComponents components = ChatMessageLinkMatcher::analyze("😀😀 https://a.example");
    ASSERT_EQ(components.urlsMatches.size(), 1u);
    EXPECT_EQ(components.urlsMatches[0], (Match{5, 17}));
}

TEST(ChatMessageLinkMatcher, ACraftedTextIsStoppedWithinItsBudgetAndShowsWithoutWebLinks) {
    platform::LogCapture log;
    // Every piece opens a bracket that is not closed. At 18 units a piece, the loop stops at 1,112
    // pieces, or 20,016 units.
    std::string crafted;
    while (crafted.size() < 20'000) crafted += "http://x.com/(aaaa";
    const ChatMessageComponents components = ChatMessageLinkMatcher::analyze(crafted);
    EXPECT_TRUE(components.urlsMatches.empty());
    EXPECT_TRUE(log.contains("web link analysis of " + std::to_string(crafted.size()) + " units stopped"));
    // The same links, balanced, are found: the budget does not cut ordinary texts.
    std::string balanced;
    while (balanced.size() < 9'000) balanced += "http://x.com/(aaaa) ";
    // Each piece is 20 units long, so 9,000 units hold 450 links and stay below the ten thousand
    // that are analysed.
    EXPECT_EQ(ChatMessageLinkMatcher::analyze(balanced).urlsMatches.size(), 450u);
}

TEST(ChatMessageLinkMatcher, OnlyTheFirstTenThousandUnitsAreAnalysedAndNoPairIsCut) {
    // After 9,970 letters the first link ends at unit 9,997. Only a space and "ht" of the second
    // one still fit, too little for a match.
    std::string text(ChatMessageLinkMatcher::kMaxAnalysedUnits - 30, 'a');
    text += " https://early.example/page https://late.example/page";
    const ChatMessageComponents components = ChatMessageLinkMatcher::analyze(text);
    ASSERT_EQ(components.urlsMatches.size(), 1u);
    EXPECT_EQ(found(text, components.urlsMatches), std::vector<std::string>{"https://early.example/page"});

    // A pair straddling the limit is left out whole.
    std::string emoji(ChatMessageLinkMatcher::kMaxAnalysedUnits - 1, 'a');
    // The emoji's two halves would be units 10,000 and 10,001, one on each side of the limit.
    emoji += "😀 chat://x";
    EXPECT_TRUE(ChatMessageLinkMatcher::analyze(emoji).chatLinkMatches.empty());
}

}  // namespace
}  // namespace tandivo::chat
