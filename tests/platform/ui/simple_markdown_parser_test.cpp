// The markdown pass over typed text: what it recognises loses only its marks and gains its style; anything
// it cannot read stays exactly as typed and is answered unchanged.
#include <gtest/gtest.h>

#include "platform/ui/rich_text_layout.h"
#include "platform/ui/simple_markdown_parser.h"
#include "platform/ui/text_highlight.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

TEST(SimpleMarkdownParser, WhatItCannotReadStaysAsTyped) {
    // Each case fails for its own reason: no partner for a mark, spaces just inside the marks,
    // underscores within words, nothing between the marks, a line break before the closing mark, a
    // link without a title, or an address of a kind that isn't accepted. A new rule for opening or
    // closing marks should keep all of them unread.
    const char* cases[] = {
        "",
        "plain words",
        "**unclosed bold",
        "unopened italic*",
        "2 * 3 * 4",
        "snake_case_name and other_one",
        "** spaced **",
        "****",
        "`",
        "**across\nlines**",
        "[no address]",
        "[title](not an address)",
        "[run](javascript:alert(1))",
        "[file](file:///etc/passwd)",
        "[](https://example.com)",
        "emoji \U0001F600 * alone",
    };
    const SimpleMarkdownParser parser;
    for (const char* typed : cases) {
        StyledText text(typed);
        // parse() edits its argument in place, so a copy is needed to show that an answer of false
        // left the text alone.
        const StyledText before = text;
        EXPECT_FALSE(parser.parse(text)) << typed;
        EXPECT_EQ(text, before) << typed;
    }
}

TEST(SimpleMarkdownParser, RecognisedSpansLoseOnlyTheirMarks) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // In the last case the first "**" has a space after it and can't open a span, so it stays and
    // the later two make the pair. Inside backticks the asterisks are plain text, so only the
    // backticks go.
    const Case cases[] = {
        {"**bold**", "bold"},
        {"__bold__ and _italic_", "bold and italic"},
        {"a *b* c", "a b c"},
        {"`co*de*`", "co*de*"},
        {"see [the site](https://example.com/a?b=1) now", "see the site now"},
        {"**outer _inner_ outer**", "outer inner outer"},
        {"\U0001F600 **\U0001F600**", "\U0001F600 \U0001F600"},
        {"unclosed ** then **closed**", "unclosed ** then closed"},
    };
    const SimpleMarkdownParser parser;
    for (const Case& c : cases) {
        StyledText text(c.typed);
        EXPECT_TRUE(parser.parse(text)) << c.typed;
        EXPECT_EQ(text.text(), c.shown) << c.typed;
    }
}

TEST(SimpleMarkdownParser, StylesFollowTheMarksAndKeepWhatTheTextHad) {
    SimpleMarkdownParser parser;
    parser.linkTextColor = Color::blue();
    // "**a _b_** `*c*` [d](mailto:x@example.com)" becomes "a b *c* d".
    StyledText text("**a _b_** `*c*` [d](mailto:x@example.com)");
    // The font is set before parsing, so the checks can tell a span that adapts the font already
    // there from one that replaces it.
    text.setFont(Font::system(13), {0, text.length()});
    ASSERT_TRUE(parser.parse(text));
    // Positions below count in the parsed text: "a" is 0, "b" 2, the space after it 3, "c" 5 and
    // "d" 8.
    ASSERT_EQ(text.text(), "a b *c* d");
    EXPECT_EQ(text.fontAt(0), (Font{13, true})) << "bold keeps the size";
    EXPECT_EQ(text.fontAt(2), (Font{13, true, true})) << "italic inside bold";
    EXPECT_EQ(text.fontAt(3), Font::system(13)) << "between the spans";
    EXPECT_EQ(text.fontAt(5), Font::system(13)) << "nothing inside code is read";
    EXPECT_EQ(text.backgroundColorAt(5), parser.codeBackgroundColor);
    EXPECT_EQ(text.linkAt(8), "mailto:x@example.com");
    // The last run is the link's "d", which takes linkTextColor and not the black passed in here.
    EXPECT_EQ(text.runs(Font::system(13), Color::black()).back().color, Color::blue());
}

TEST(SimpleMarkdownParser, AHighlightKeepsItsRangeWhenMarksAroundItGo) {
    StyledText text("**go** start");
    // In the typed text "start" begins at 7. The four asterisks before it go, so its range moves
    // to 7 - 4 = 3 and keeps its length of 5.
    text.setHighlight(TextHighlight{{}, 2, Color::blue(), {{"command", "start"}}}, {7, 5});
    ASSERT_TRUE(SimpleMarkdownParser().parse(text));
    EXPECT_EQ(text.text(), "go start");
    EXPECT_EQ(text.highlightRangeAt(4), (TextRange{3, 5}));
    EXPECT_EQ(text.highlightAt(4)->userInfo["command"], "start");
}

}  // namespace
}  // namespace tandivo::test
