// Fonts: one family and one metric for every weight and slant, italic drawn with the oblique face and
// medium with the regular one; the body font follows the Device's text size setting, which tells each
// change once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/ui/fitting_size.h"
#include "platform/ui/label.h"
#include "platform/ui/text_container.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/text_size_setting.h"
#include "platform/ui/view_controller.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Draws the same text at the same place for every font, so two pictures can be compared whole: any
// difference comes from the font alone.
class FontsTest : public UiTest {
public:
    // "Il" in font, drawn on a screen of its own.
    platform::media::Image draw(Font font, const std::string& name) {
        onMain([&] {
            auto screen = ViewController::create<ViewController>();
            auto label = std::make_shared<Label>("Il");
            label->setFont(font);
            label->setFrame({20, 100, 100, 60});
            screen->view()->addSubview(label);
            // Each call replaces the root left by the call before, so no earlier label remains in
            // the picture.
            application().mainWindow()->setRootViewController(screen);
        });
        // The new root has to be laid out and drawn before the picture is taken.
        robot.drain();
        return robot.picture(name);
    }
};

TEST_F(FontsTest, EveryWeightAndSlantKeepsTheFamilyAndTheMetric) {
    // All four share the size 40, so their widths can be compared exactly and the regular picture
    // can serve as the base for the others.
    const Font fonts[] = {Font::system(40), Font::boldSystem(40), Font::italicSystem(40), Font::mediumSystem(40)};
    for (const Font& font : fonts) {
        EXPECT_EQ(font.familyName(), "DejaVu Sans Mono");
        EXPECT_EQ(TextMetric::width("Il", font), TextMetric::width("Il", Font::system(40)));
    }
    const auto regular = draw(Font::system(40), "font_regular");
    EXPECT_EQ(draw(Font::mediumSystem(40), "font_medium"), regular) << "medium is drawn with the regular face";
    EXPECT_NE(draw(Font::italicSystem(40), "font_italic"), regular) << "italic has its own face";
    EXPECT_NE(draw(Font::boldSystem(40), "font_bold"), regular);
    // Changing the size keeps the slant: italic 12 becomes the very font that asking for italic 17
    // gives.
    EXPECT_EQ(Font::italicSystem(12).withSize(17), Font::italicSystem(17));
}

TEST_F(UiTest, TheBodyFontFollowsTheTextSizeWithOneNotificationPerChange) {
    std::vector<std::string> told;
    platform::Subscription observer;
    Font body;
    onMain([&] {
        // The callback runs later, inside changeTextSize, so told and the subscription are
        // declared outside this block to outlast it.
        observer = device.shared<platform::NotificationCenter>().addObserver(
            TextSizeSetting::kDidChange, [&](const platform::Notification& notification) {
                told.push_back(notification.userInfo->at(TextSizeSetting::kNewValueKey).get<std::string>());
            });
        body = TextSizeSetting::preferredBodyFont();
    });
    EXPECT_EQ(body, Font::system(17)) << "the default size";
    // Asks for the body font anew on every call, so the same lambda measures before and after a
    // change of setting. The font covers the whole text, and the height is unbounded so that only
    // the text decides it.
    const auto measure = [&] {
        Size size;
        onMain([&] {
            StyledText text("start");
            text.setFont(TextSizeSetting::preferredBodyFont(), {0, text.length()});
            size = fittingSize(text, {200, TextContainer::kUnbounded});
        });
        return size;
    };
    // Five characters of 0.6 × 17 points make 51 across; one line of 1.2 × 17 = 20.4 points rounds
    // up to 21.
    EXPECT_EQ(measure(), (Size{51, 21}));

    // The second call repeats the first on purpose: two calls, one entry in told.
    robot.changeTextSize(TextSizeCategory::AccessibilityExtraExtraExtraLarge);
    robot.changeTextSize(TextSizeCategory::AccessibilityExtraExtraExtraLarge);
    EXPECT_EQ(told, std::vector<std::string>{"AccessibilityExtraExtraExtraLarge"}) << "the same size again tells nothing";
    // The same text measured again: 5 × 0.6 × 53 wide, one 63.6-point line.
    EXPECT_EQ(measure(), (Size{159, 64}));

    // Any queue reads the setting.
    onMain([&] { world.world().globalQueue().async([&] { body = TextSizeSetting::preferredBodyFont(); }); });
    // body is written on a global queue, so that work has to finish before the value is read here.
    robot.drain();
    EXPECT_EQ(body, Font::system(53));

    robot.changeTextSize(TextSizeCategory::ExtraSmall);
    EXPECT_EQ(told.size(), 2u);
    // A font already fetched stays as it was: body still holds size 53 from the step before and
    // has to be asked for again to become 14.
    onMain([&] { body = TextSizeSetting::preferredBodyFont(); });
    EXPECT_EQ(body, Font::system(14));
}

}  // namespace
}  // namespace tandivo::test
