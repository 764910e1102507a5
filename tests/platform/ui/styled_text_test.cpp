// Styled text over UTF-16 ranges (clamped, surrogate pairs kept whole), drawn by labels with its link
// colour and highlighted background, and the character under a point of a label's box.
#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Size 10: every character 6 points wide (a wide one 12), every line 12 high.
const Font kFont = Font::system(10);
// Lines (indexes): "Tap 漢 ab" 0..7, newline 8; "link x.co" 9..17, newline 18; "ok 😀 z" 19..25 (the emoji
// is 22 and 23).
const std::string kText = "Tap \u6F22 ab\nlink x.co\nok \U0001F600 z";
constexpr TextRange kLink{14, 4};
constexpr TextRange kHighlight{6, 2};

// The link and its blue are set by separate calls over the same range, so a change to one range
// has to be made to the other.
StyledText messageText() {
    StyledText text(kText);
    text.setColor(Color::blue(), kLink);
    text.setLink("http://x.co", kLink);
    text.setBackgroundColor(Color::white(), kHighlight);
    return text;
}

class StyledLabelTest : public UiTest {};

TEST(StyledTextTest, RangesAreClampedToTheTextAndKeepSurrogatePairsWhole) {
    StyledText text("a\U0001F600b");
    ASSERT_EQ(text.length(), 4u);
    text.setBackgroundColor(Color::red(), {2, 1});  // the pair's second half
    text.setColor(Color::blue(), {3, 100});        // past the end
    text.setLink("x", {10, 2});                    // wholly past the end: nothing
    const auto runs = text.runs(kFont, Color::black());
    // Unit 0 is "a", units 1 and 2 are the emoji and unit 3 is "b". The range {2, 1} grows back to
    // take in unit 1, while {3, 100} shrinks to unit 3, so three styles give three runs.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (TextRun{"a", kFont, Color::black()}));
    EXPECT_EQ(runs[1], (TextRun{"\U0001F600", kFont, Color::black(), Color::red()}));
    EXPECT_EQ(runs[2], (TextRun{"b", kFont, Color::blue()}));
    // Index 3 is the last unit, where a link moved back into the text instead of dropped would
    // show up.
    EXPECT_FALSE(text.linkAt(3));
    EXPECT_TRUE(StyledText().runs(kFont, Color::black()).empty());
    EXPECT_FALSE(StyledText().linkAt(0));
}

// A range ends before location + length: the link {14, 4} answers at 14 and 17 but not at 13, and
// the highlight {6, 2} answers at 7 but not at 8.
TEST(StyledTextTest, TheLinkAndHighlightAreFoundByIndex) {
    const StyledText text = messageText();
    EXPECT_EQ(text.linkAt(14), "http://x.co");
    EXPECT_EQ(text.linkAt(17), "http://x.co");
    EXPECT_FALSE(text.linkAt(13));
    EXPECT_EQ(text.backgroundColorAt(7), Color::white());
    EXPECT_FALSE(text.backgroundColorAt(8));
}

TEST_F(StyledLabelTest, TheCharacterUnderAPointOfTheLabelsBox) {
    auto label = std::make_shared<Label>();
    onMain([&] {
        label->setFont(kFont);
        label->setNumberOfLines(0);
        label->setLineBreak(LineBreak::WordWrap);
        label->setAttributedText(messageText());
    });
    // The three lines fill the top 36 points. The 100 below them are empty but still belong to the
    // box, so a point there gets an answer.
    const Size box{60, 36 + 100};
    struct Case {
        const char* name;
        Point point;
        std::optional<size_t> index;
    };
    const Case cases[] = {
        {"first character", {1, 1}, 0},
        {"a wide one, on its right half", {33, 5}, 4},
        {"line 2", {3, 13}, 9},
        {"line 2, inside the link", {20, 20}, 12},
        {"past a line's end: its last character", {58, 5}, 7},
        {"below the last line: the nearest on it", {40, 100}, 25},
        {"below the last line, at its start", {1, 135}, 19},
        {"an emoji's right half: its first unit", {29, 30}, 22},
        {"left of the box", {-1, 5}, std::nullopt},
        {"right of the box", {60, 5}, std::nullopt},
        {"under the box", {5, 136}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(label->characterIndex(c.point, box), c.index);
    }
    onMain([&] { label->setText(""); });
    EXPECT_EQ(label->characterIndex({1, 1}, box), std::nullopt) << "an empty label";
}

TEST_F(StyledLabelTest, ALineCutByTheLimitAnswersItsEllipsisAsWhereTheCutBegan) {
    auto label = std::make_shared<Label>();
    onMain([&] {
        label->setFont(kFont);
        label->setText("abcdefghijklmnop");  // one line of 16 in a box of 10
    });
    // Ten cells fit in 60 points: "a" to "i" keep indexes 0 to 8 and the ellipsis takes the cell
    // from 54 to 60. A point at 57 therefore answers 9, the first character that was cut.
    EXPECT_EQ(label->characterIndex({57, 5}, {60, 12}), 9u) << "the ellipsis stands for the cut text";
    EXPECT_EQ(label->characterIndex({1, 5}, {60, 12}), 0u);
}

TEST_F(StyledLabelTest, AThreeLineLabelDrawsItsBlueLinkAndWhiteHighlight) {
    constexpr double kLeft = 20;
    constexpr double kTop = 100;
    onMain([&] {
        auto screen = ViewController::create<ViewController>();
        auto label = std::make_shared<Label>();
        label->setFont(kFont);
        label->setNumberOfLines(0);
        label->setBackgroundColor(Color::gray());
        label->setAttributedText(messageText());
        label->setFrame({kLeft, kTop, 60, 36});
        screen->view()->addSubview(label);
        application().mainWindow()->setRootViewController(screen);
    });
    robot.drain();
    const auto png = robot.picture("styled_label_link_and_highlight");
    // Pixels of a character's cell (2 pixels a point) that match.
    const auto count = [&](double x, double y, const std::function<bool(platform::media::Rgba)>& matches) {
        int found = 0;
        // The picture shows the whole screen, so the label's origin is added before doubling to
        // pixels. A cell of 6 by 12 points gives 12 by 24, or 288 pixels, which bounds every count
        // below.
        for (int py = int((kTop + y) * 2); py < int((kTop + y + 12) * 2); ++py) {
            for (int px = int((kLeft + x) * 2); px < int((kLeft + x + 6) * 2); ++px) found += matches(png.pixel(px, py)) ? 1 : 0;
        }
        return found;
    };
    const auto white = [](platform::media::Rgba p) { return p.r == 255 && p.g == 255 && p.b == 255; };
    const auto gray = [](platform::media::Rgba p) { return p.r == 128 && p.g == 128 && p.b == 128; };
    // A range of shades rather than one exact colour, so pixels where the blue blends with the
    // grey behind it can count too.
    const auto blue = [](platform::media::Rgba p) { return p.b > 150 && p.r < 100 && p.g < 100; };
    // The character's own ink covers part of its cell, so the minimum is far below 288. The space
    // at 36 has no ink and can ask for more than 250.
    EXPECT_GT(count(42, 0, white), 40) << "the highlighted \"a\" sits on white";
    EXPECT_GT(count(36, 0, gray), 250) << "the space before it stays on the label's grey";
    EXPECT_EQ(count(0, 0, white), 0) << "\"T\" has no highlight";
    EXPECT_GT(count(30, 12, blue), 5) << "the link's \"x\" is blue";
    EXPECT_EQ(count(0, 12, blue), 0) << "\"l\" is not";
}

}  // namespace
}  // namespace tandivo::test
