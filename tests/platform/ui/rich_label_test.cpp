// A rich label on a screen: the layout made off the main queue shows as laid out, the highlight's
// rounded background behind "start", and a tap on a highlighted character reports it with its index.
#include <optional>

#include <gtest/gtest.h>

#include "platform/runtime/world.h"
#include "platform/ui/rich_label.h"
#include "platform/ui/text_highlight.h"
#include "platform/ui/text_size_setting.h"
#include "platform/ui/view_controller.h"
#include "tests/support/json.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

constexpr Color kLinkColor{0, 75 / 255.0, 173 / 255.0, 1};
constexpr Color kLinkBackground{191 / 255.0, 223 / 255.0, 254 / 255.0, 1};
constexpr Rect kLabelFrame{20, 100, 200, 40};

class RichLabelTest : public UiTest {
public:
    // "start", as a chat shows the command: link colour, a highlight with insets (-2, 0, -2, 0).
    static StyledText command(const std::string& before = "") {
        StyledText text(before + "start");
        const TextRange word{before.size(), 5};
        text.setFont(TextSizeSetting::preferredBodyFont(), {0, text.length()});
        text.setColor(kLinkColor, word);
        text.setHighlight(TextHighlight{{-2, 0, -2, 0}, 2, kLinkBackground, {{"command", "start"}}}, word);
        return text;
    }

    // A label showing layout at kLabelFrame, top aligned, reporting taps into taps.
    std::shared_ptr<RichLabel> show(std::optional<RichTextLayout> layout) {
        std::shared_ptr<RichLabel> label;
        onMain([&] {
            auto screen = ViewController::create<ViewController>();
            label = std::make_shared<RichLabel>();
            label->setFrame(kLabelFrame);
            label->setVerticalAlignment(TextVerticalAlignment::Top);
            label->setTextLayout(std::move(layout));
            label->setHighlightTapAction([this](const StyledText& text, size_t index) {
                taps.push_back({index, text.highlightAt(index)->userInfo});
            });
            screen->view()->addSubview(label);
            application().mainWindow()->setRootViewController(screen);
        });
        robot.drain();
        return label;
    }

    std::vector<std::pair<size_t, nlohmann::json>> taps;
};

TEST_F(RichLabelTest, TheHighlightIsDrawnBehindStartAndATapOnItsThirdCharacterReportsItsInformation) {
    std::optional<RichTextLayout> layout;
    // Layouts are measured off the main queue, before any view exists.
    onMain([&] {
        world.world().globalQueue().async([&] {
            layout = RichTextLayout::make(TextContainer({200, TextContainer::kUnbounded}), command());
        });
    });
    robot.drain();
    ASSERT_TRUE(layout);
    const auto label = show(layout);

    const auto png = robot.picture("rich_label_start_highlight");
    const auto box = layout->rangeRects({0, 5}).at(0);
    const auto at = [&](double x, double y) { return png.pixel(int(x * 2), int(y * 2)); };
    // In the band the inset adds above the line, and below it: the fill, no ink.
    const auto fill = at(kLabelFrame.minX() + 25, kLabelFrame.minY() + box.minY() - 1);
    EXPECT_NEAR(fill.r, 191, 2);
    EXPECT_NEAR(fill.g, 223, 2);
    EXPECT_NEAR(fill.b, 254, 2);
    EXPECT_NEAR(at(kLabelFrame.minX() + 25, kLabelFrame.minY() + box.maxY() + 1).b, 254, 2);
    // Right of the word the screen's background shows.
    EXPECT_EQ(at(kLabelFrame.minX() + box.maxX() + 4, kLabelFrame.minY() + box.midY()).g, 255);

    ASSERT_TRUE(robot.tapHighlight(label, 2));
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, 2u);
    EXPECT_EQ(taps[0].second, (nlohmann::json{{"command", "start"}}));
}

TEST_F(RichLabelTest, ATapBesideTheHighlightReportsNothing) {
    std::optional<RichTextLayout> layout;
    onMain([&] { layout = RichTextLayout::make(TextContainer({200, TextContainer::kUnbounded}), command("say ")); });
    const auto label = show(layout);
    Rect plain;
    onMain([&] { plain = *label->textLayout()->characterRect(1); });
    ASSERT_TRUE(robot.tapAt(label, plain.center())) << "the 'a' of 'say'";
    ASSERT_TRUE(robot.tapAt(label, {190, 30})) << "below the text";
    EXPECT_TRUE(taps.empty());
    ASSERT_TRUE(robot.tapHighlight(label, 4));
    EXPECT_EQ(taps.size(), 1u);
}

}  // namespace
}  // namespace tandivo::test
