// The growing text input of the message bar: a line at a time up to its maximum, the delegate told each
// new height before it applies, scrolling past the cap, shrinking on delete, and text set in code taking
// its height without reaching the editing delegate.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/growing_text_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Heights of 16-point text with the default insets (8 above and below): ceil(16 + lines × 19.2).
constexpr double kOneLine = 36;
constexpr double kTwoLines = 55;
constexpr double kThreeLines = 74;
constexpr double kFourLines = 93;
constexpr double kFiveLines = 112;

class HeightLog : public GrowingTextViewDelegate {
public:
    void willChangeHeight(GrowingTextView& view, double height) override {
        events.push_back("will " + std::to_string(int(height)) + " from " + std::to_string(int(view.frame().height())));
    }
    void didChangeHeight(GrowingTextView& view, double height) override {
        EXPECT_EQ(view.frame().height(), height);
    }
    void didChange(GrowingTextView&) override { events.push_back("change"); }
    std::vector<std::string> heightEvents() const {
        std::vector<std::string> heights;
        for (const auto& e : events) {
            if (e.starts_with("will")) heights.push_back(e);
        }
        return heights;
    }
    std::vector<std::string> events;
};

// A message field at the bottom of a white screen, 16-point text, at most five lines.
class InputScreen : public ViewController {
public:
    std::shared_ptr<GrowingTextView> input = std::make_shared<GrowingTextView>();
    std::shared_ptr<HeightLog> log = std::make_shared<HeightLog>();

protected:
    void viewDidLoad() override {
        input->internalTextView()->setIdentifier("inputField");
        input->setBorderWidth(1);
        input->setBorderColor(Color::lightGray());
        input->setFrame({40, 400, 300, 0});
        input->setFont(Font::system(16));
        input->setPlaceholder("Message");
        input->setMaxNumberOfLines(5);
        input->setDelegate(log);
        view()->addSubview(input);
    }
};

class GrowingTextViewTest : public UiTest {
public:
    void SetUp() override {
        screen = showAsRoot<InputScreen>();
        screen->log->events.clear();
    }
    double height() {
        double h = 0;
        onMain([&] { h = screen->input->frame().height(); });
        return h;
    }
    double textOffset() {
        double y = 0;
        onMain([&] { y = screen->input->internalTextView()->contentOffsetY(); });
        return y;
    }
    std::shared_ptr<InputScreen> screen;
};

TEST_F(GrowingTextViewTest, TypingGrowsALineAtATimeUpToTheCapAndThenScrolls) {
    EXPECT_EQ(height(), kOneLine);
    const auto oneLine = robot.picture("growing_input_one_line");
    const std::vector<double> expected = {kOneLine, kTwoLines, kThreeLines, kFourLines, kFiveLines, kFiveLines, kFiveLines};
    for (size_t line = 0; line < expected.size(); ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        ASSERT_TRUE(robot.type("inputField", (line ? "\n" : "") + std::string("line ") + std::to_string(line + 1)));
        EXPECT_EQ(height(), expected[line]);
    }
    EXPECT_EQ(screen->log->heightEvents(), (std::vector<std::string>{"will 55 from 36", "will 74 from 55", "will 93 from 74",
                                                                     "will 112 from 93"}))
        << "each height is told before it applies, once";
    // Seven lines in a five-line field: the last lines show.
    EXPECT_NEAR(textOffset(), 2 * 19.2, 1e-9);
    const auto capped = robot.picture("growing_input_at_the_cap");
    // The field keeps its top and grows down: its bottom border moved from 436 to 512 points.
    EXPECT_NE(oneLine.pixel(200, 2 * 436 - 1), capped.pixel(200, 2 * 436 - 1));
    EXPECT_NE(oneLine.pixel(200, 2 * 512 - 1), capped.pixel(200, 2 * 512 - 1));

    screen->log->events.clear();
    ASSERT_TRUE(robot.deleteBackward("inputField", 7));
    EXPECT_EQ(height(), kFiveLines) << "six lines still fill the field";
    EXPECT_NEAR(textOffset(), 19.2, 1e-9);
    ASSERT_TRUE(robot.deleteBackward("inputField", 7 * 2));
    EXPECT_EQ(height(), kFourLines);
    EXPECT_EQ(textOffset(), 0);
    ASSERT_TRUE(robot.deleteBackward("inputField", 100));
    EXPECT_EQ(height(), kOneLine);
    EXPECT_EQ(screen->log->heightEvents(), (std::vector<std::string>{"will 93 from 112", "will 74 from 93", "will 55 from 74",
                                                                     "will 36 from 55"}));
}

TEST_F(GrowingTextViewTest, APasteOfTenLinesGoesStraightToTheCap) {
    ASSERT_TRUE(robot.paste("inputField", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    EXPECT_EQ(height(), kFiveLines);
    EXPECT_EQ(screen->log->events, (std::vector<std::string>{"will 112 from 36", "change"}));
    EXPECT_NEAR(textOffset(), 5 * 19.2, 1e-9);
}

// Past the cap the text scrolls inside the field's text area: the 8 points of padding under the top border
// stay clear of the lines scrolled past, at the end and part way up (line 5 runs from -1.2 to 18 points
// there, its digit's top in the padding).
TEST_F(GrowingTextViewTest, ScrolledTextNeverShowsInThePaddingAlongTheBorder) {
    // The dark pixels of the field's inside (41 to 339 points across) from top to bottom points, at 2 pixels
    // a point.
    const auto darkPixels = [this](double top, double bottom) {
        const auto drawn = robot.picture("growing_input_scrolled");
        int dark = 0;
        for (int y = static_cast<int>(2 * top); y < static_cast<int>(2 * bottom); ++y) {
            for (int x = 2 * 41; x < 2 * 339; ++x) dark += drawn.pixel(x, y).r < 128 ? 1 : 0;
        }
        return dark;
    };
    ASSERT_TRUE(robot.paste("inputField", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    for (const double offset : {96.0, 86.0}) {
        SCOPED_TRACE(offset);
        onMain([&] { screen->input->internalTextView()->setContentOffsetY(offset); });
        // Inside the border (400 to 401 points) and above the text area (from 408).
        EXPECT_EQ(darkPixels(401.5, 408), 0);
        EXPECT_GT(darkPixels(408, 504), 0) << "the lines inside the text area show";
    }
}

TEST_F(GrowingTextViewTest, LongWordsWrapIntoNewLinesToo) {
    // 290 points of line at 9.6 points a character: 30 characters fit.
    ASSERT_TRUE(robot.type("inputField", std::string(30, 'x')));
    EXPECT_EQ(height(), kOneLine);
    ASSERT_TRUE(robot.type("inputField", "y"));
    EXPECT_EQ(height(), kTwoLines);
}

TEST_F(GrowingTextViewTest, TextSetInCodeTakesItsHeightWithoutTheEditingDelegate) {
    onMain([&] { screen->input->setText("a\nb\nc"); });
    EXPECT_EQ(height(), kThreeLines);
    EXPECT_EQ(screen->log->events, (std::vector<std::string>{"will 74 from 36"})) << "no edit was reported";
    onMain([&] { screen->input->setText(""); });
    EXPECT_EQ(height(), kOneLine);
    onMain([&] {
        screen->input->setText("1\n2\n3\n4\n5\n6");
        screen->input->setMaxNumberOfLines(3);
    });
    EXPECT_EQ(height(), kThreeLines) << "a lower cap shrinks the field at once";
}

TEST_F(GrowingTextViewTest, ANewWidthOrCapReLaysTheTextAndKeepsTheSelection) {
    ASSERT_TRUE(robot.type("inputField", "keep the caret where it was"));
    const TextRange caret{5, 3};
    onMain([&] {
        screen->input->internalTextView()->setSelectedRange(caret);
        // A turned Device: the field gets narrower and measures its text again (90 points of line: 9
        // characters, so "keep the", "caret", "where it", "was").
        screen->input->setFrame({40, 400, 100, 0});
        screen->input->refreshHeight();
        EXPECT_EQ(screen->input->frame().height(), kFourLines);
        EXPECT_EQ(screen->input->internalTextView()->selectedRange(), caret);
        screen->input->setMaxNumberOfLines(2);
        EXPECT_EQ(screen->input->frame().height(), kTwoLines);
        EXPECT_EQ(screen->input->internalTextView()->selectedRange(), caret);
        screen->input->setFrame({40, 400, 300, 0});
        screen->input->refreshHeight();
        EXPECT_EQ(screen->input->frame().height(), kOneLine);
        EXPECT_EQ(screen->input->internalTextView()->selectedRange(), caret);
    });
    ASSERT_TRUE(robot.type("inputField", "!"));
    EXPECT_EQ(screen->input->text(), "keep ! caret where it was") << "typing replaces the kept selection";
}

TEST_F(GrowingTextViewTest, TheHeightComesFromTheInsetsAndLinesRoundedUp) {
    struct Case {
        EdgeInsets inset;
        double padding;
        int lines;
        double height;
    };
    for (const Case& c : {Case{{8, 0, 8, 0}, 5, 1, 36}, Case{{8, 0, 8, 0}, 5, 5, 112}, Case{{0, 0, 0, 0}, 0, 1, 20},
                          Case{{0, 0, 0, 0}, 0, 5, 96}, Case{{3.5, 0, 4.5, 0}, 0, 2, 47}}) {
        onMain([&] {
            screen->input->internalTextView()->setTextContainerInset(c.inset);
            screen->input->internalTextView()->setLineFragmentPadding(c.padding);
            EXPECT_EQ(screen->input->heightForLines(c.lines), c.height) << c.lines << " lines, inset top " << c.inset.top;
        });
    }
    onMain([&] {
        // Without padding a line takes the whole width: 31 characters still fit in 300 points.
        screen->input->setText(std::string(31, 'x'));
        EXPECT_EQ(screen->input->textLines(), 1);
    });
}

}  // namespace
}  // namespace tandivo::test
