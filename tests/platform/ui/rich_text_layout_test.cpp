// Styled text laid out in a container: wrapping at the container's width, lines on the baselines a
// line-position modifier gives them, cuts at the height and row limit, containers with no room, and a long
// text drawn only where the canvas shows it.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/fitting_size.h"
#include "platform/ui/rich_text_layout.h"
#include "platform/ui/text_highlight.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Lines on fixed baselines, as chat bubbles place them: padding + 0.86 × size + row × size × multiple.
class BaselineModifier : public LinePositionModifier {
public:
    double size = 17;
    double paddingTop = 2;
    double lineHeightMultiple = 1.34;

    double baseline(size_t row) const { return paddingTop + size * 0.86 + static_cast<double>(row) * size * lineHeightMultiple; }
    void modifyLines(std::vector<RichTextLine>& lines, const StyledText&, Size) const override {
        for (RichTextLine& line : lines) line.position.y = baseline(line.row);
    }
    std::unique_ptr<LinePositionModifier> copy() const override { return std::make_unique<BaselineModifier>(*this); }
};

StyledText body(const std::string& text) {
    StyledText styled(text);
    styled.setFont(Font::system(17), {0, styled.length()});
    return styled;
}

TextContainer bubbleContainer(double width = 200) {
    TextContainer container({width, TextContainer::kUnbounded});
    const BaselineModifier modifier;
    container.setLinePositionModifier(&modifier);
    return container;
}

// 17 points: every character advances 10.2, so 19 fit in 200.
TEST(RichTextLayout, RowsAndBoundingWidthInA200WideContainer) {
    struct Case {
        const char* what;
        std::string text;
        size_t rows;
        double width;
    };
    const Case cases[] = {
        {"a word", "start", 1, 5 * 10.2},
        {"a wrapped line", "the quick brown fox jumps over the lazy dog", 3, 19 * 10.2},
        {"a long word", "abcdefghijklmnopqrstuvwxy", 2, 19 * 10.2},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        const auto layout = RichTextLayout::make(bubbleContainer(), body(c.text));
        ASSERT_TRUE(layout) << c.what;
        EXPECT_EQ(layout->rowCount(), c.rows) << c.what;
        EXPECT_NEAR(layout->boundingSize().width, c.width, 1e-9) << c.what;
    }
}

TEST(RichTextLayout, LinesSitOnTheModifiersBaselinesAndTheBoundsFollowThem) {
    const auto layout = RichTextLayout::make(bubbleContainer(), body("the quick brown fox jumps over the lazy dog"));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->rowCount(), 3u);
    const BaselineModifier modifier;
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(layout->lines()[row].row, row);
        EXPECT_NEAR(layout->lines()[row].position.y, modifier.baseline(row), 1e-9) << "row " << row;
    }
    EXPECT_EQ(layout->lines()[1].line.text(), "jumps over the lazy");
    EXPECT_NEAR(layout->boundingSize().height, layout->lines()[2].bottom(), 1e-9);
    // Without a modifier the lines stack from the top, as a label's do.
    const auto stacked = RichTextLayout::make(TextContainer({200, TextContainer::kUnbounded}), body("the quick brown fox jumps"));
    ASSERT_TRUE(stacked);
    EXPECT_NEAR(stacked->lines()[1].top(), 17 * 1.2, 1e-9);
    EXPECT_NEAR(stacked->boundingSize().height, 2 * 17 * 1.2, 1e-9);
}

TEST(RichTextLayout, TheContainerKeepsItsOwnCopyOfTheModifier) {
    BaselineModifier modifier;
    TextContainer container({200, TextContainer::kUnbounded});
    container.setLinePositionModifier(&modifier);
    modifier.paddingTop = 100;
    const auto layout = RichTextLayout::make(container, body("start"));
    ASSERT_TRUE(layout);
    EXPECT_NEAR(layout->lines()[0].position.y, 2 + 17 * 0.86, 1e-9);
}

TEST(RichTextLayout, HeightAndRowLimitCutLines) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    TextContainer limited({200, TextContainer::kUnbounded});
    limited.setMaximumNumberOfRows(2);
    const auto byRows = RichTextLayout::make(limited, body(text));
    ASSERT_TRUE(byRows);
    EXPECT_EQ(byRows->rowCount(), 2u);
    EXPECT_TRUE(byRows->truncated());
    // Two stacked lines of 20.4 fit in 45, the third does not.
    const auto byHeight = RichTextLayout::make(TextContainer({200, 45}), body(text));
    ASSERT_TRUE(byHeight);
    EXPECT_EQ(byHeight->rowCount(), 2u);
    EXPECT_TRUE(byHeight->truncated());
    const auto whole = RichTextLayout::make(bubbleContainer(), body(text));
    EXPECT_FALSE(whole->truncated());
}

// A hundred rows of one 19-letter word each, their tops 22.78 apart from 0.47, each 20.4 high: a line
// is drawn and reported when its box, widened by half its height above and below, meets what the
// canvas shows.
TEST(RichTextLayout, ALongTextDrawsAndReportsOnlyTheLinesTheCanvasShows) {
    std::string text;
    for (int row = 0; row < 100; ++row) text += "abcdefghijklmnopqrs ";
    const auto layout = RichTextLayout::make(bubbleContainer(), body(text));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->rowCount(), 100u);
    struct Case {
        const char* what;
        double canvasHeight;
        double originY;
        double clipHeight;  // 0: no clip
        size_t lines;
    };
    const Case cases[] = {
        {"the whole text inside the canvas", 3000, 0, 0, 100},
        // Rows 21 (top 478.85: it ends 0.75 above the canvas, within half a line) to 26 (top 592.75, in
        // it); row 27's top is 15.53 past the canvas's bottom, more than half a line.
        {"a window in the middle", 100, -500, 0, 6},
        // Rows 0 to 2: row 2's top is 46.03, row 3's 68.81 is past the clip by more than half a line.
        {"a clip over the top of a tall canvas", 3000, 0, 50, 3},
        {"the text wholly above the canvas", 100, -5000, 0, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas({200, c.canvasHeight}, 1);
        size_t reported = 0;
        canvas.setTextObserver([&](const TextLayout&, const std::vector<TextRun>&, const std::vector<Rect>& lines) {
            reported += lines.size();
        });
        if (c.clipHeight > 0) canvas.clip({0, 0, 200, c.clipHeight}, 0);
        layout->draw(canvas, {0, c.originY});
        EXPECT_EQ(reported, c.lines) << c.what;
    }
}

TEST(RichTextLayout, AContainerWithoutRoomGivesNoLayout) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (Size size : {Size{0, 100}, Size{-25, 100}, Size{nan, 100}, Size{200, 0}, Size{200, nan}}) {
        EXPECT_FALSE(RichTextLayout::make(TextContainer(size), body("start"))) << size.width << " x " << size.height;
        EXPECT_EQ(fittingSize(body("start"), size), (Size{0, 0})) << size.width << " x " << size.height;
    }
    const auto unbounded = RichTextLayout::make(TextContainer({infinity, infinity}), body("start"));
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(unbounded->rowCount(), 1u);
}

TEST(RichTextLayout, HighlightBoxesAndTheCharacterUnderAPoint) {
    StyledText text = body("say start now");
    text.setHighlight(TextHighlight{{-2, 0, -2, 0}, 2, Color::blue(), {{"command", "start"}}}, {4, 5});
    const auto layout = RichTextLayout::make(bubbleContainer(), text);
    ASSERT_TRUE(layout);
    const auto rects = layout->rangeRects({4, 5});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].minX(), 4 * 10.2, 1e-9);
    EXPECT_NEAR(rects[0].width(), 5 * 10.2, 1e-9);
    EXPECT_EQ(layout->text().highlightRangeAt(6), (TextRange{4, 5}));
    EXPECT_EQ(layout->text().highlightAt(6)->userInfo["command"], "start");
    EXPECT_FALSE(layout->text().highlightAt(3));

    const RichTextLine& line = layout->lines()[0];
    const double middle = (line.top() + line.bottom()) / 2;
    EXPECT_EQ(layout->characterIndexAt({6 * 10.2 + 1, middle}), 6u);
    EXPECT_FALSE(layout->characterIndexAt({6 * 10.2 + 1, line.top() - 1})) << "above the line";
    EXPECT_FALSE(layout->characterIndexAt({13 * 10.2 + 1, middle})) << "past the line's end";
    const auto rect = layout->characterRect(6);
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->minX(), 6 * 10.2, 1e-9);
    EXPECT_EQ(rect->minY(), line.top());
    EXPECT_EQ(rect->height(), line.line.height);
}

TEST(RichTextLayout, HighlightsSideBySideStayApartAndSurviveErasing) {
    StyledText text = body("ab cd");
    text.setHighlight(TextHighlight{{}, 0, std::nullopt, {{"n", 1}}}, {0, 2});
    text.setHighlight(TextHighlight{{}, 0, std::nullopt, {{"n", 1}}}, {2, 3});
    EXPECT_EQ(text.highlights().size(), 2u) << "equal highlights set apart are two";
    text.erase({2, 1});
    EXPECT_EQ(text.text(), "abcd");
    EXPECT_EQ(text.highlightRangeAt(0), (TextRange{0, 2}));
    EXPECT_EQ(text.highlightRangeAt(2), (TextRange{2, 2}));
    text.setHighlight(std::nullopt, {0, 4});
    EXPECT_TRUE(text.highlights().empty());
}

TEST(FittingSize, RoundsOutToWholePointsWithinTheMaximum) {
    struct Case {
        const char* what;
        std::string text;
        Size max;
        Size expected;
    };
    const double unbounded = TextContainer::kUnbounded;
    const Case cases[] = {
        // 5 × 10.2 = 51 exactly, 20.4 high rounds to 21.
        {"one word", "start", {unbounded, unbounded}, {51, 21}},
        // 10 × 10.2 = 102.00000000000001 in doubles: still 102.
        {"a sum just over a whole number", "0123456789", {unbounded, unbounded}, {102, 21}},
        {"wrapped in 100", "hello world again", {100, unbounded}, {51, 62}},
        {"cut at the height", "hello world again", {100, 45}, {51, 41}},
        {"empty", "", {unbounded, unbounded}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(fittingSize(body(c.text), c.max), c.expected) << c.what;
}

}  // namespace
}  // namespace tandivo::test
