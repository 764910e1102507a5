// A layer's shadow, drawn under the view where its offset puts it, and values kept with a view by key.
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

TEST_F(UiTest, AShadowIsDrawnAtItsOffsetAndOnlyWithSomeOpacity) {
    std::shared_ptr<View> card;
    onMain([&] {
        auto screen = ViewController::create<ViewController>();
        card = std::make_shared<View>(Rect{100, 100, 100, 50});
        card->setBackgroundColor(Color::white());
        screen->view()->addSubview(card);
        application().mainWindow()->setRootViewController(screen);
    });
    robot.drain();
    // Brightness 2 points under the card's bottom edge, in the picture's 2 pixels a point.
    const auto under = [&](const std::string& name) { return int(robot.picture(name).pixel(300, 2 * 152).r); };
    EXPECT_EQ(under("card_without_shadow"), 255);
    onMain([&] { card->setShadow({{0, 6}, 2, 0.5}); });
    const int shaded = under("card_with_shadow");
    EXPECT_LT(shaded, 200);
    EXPECT_GT(shaded, 60) << "half opaque";
    EXPECT_EQ(int(robot.picture("card_with_shadow").pixel(300, 2 * 98).r), 255) << "nothing above the card";
}

TEST_F(UiTest, AViewKeepsValuesByKey) {
    onMain([&] {
        View cell;
        EXPECT_FALSE(cell.value("message").has_value());
        cell.setValue(std::string("m-42"), "message");
        cell.setValue(7, "row");
        EXPECT_EQ(std::any_cast<std::string>(cell.value("message")), "m-42");
        EXPECT_EQ(std::any_cast<int>(cell.value("row")), 7);
        cell.setValue(std::any(), "row");
        EXPECT_FALSE(cell.value("row").has_value());
    });
}

}  // namespace
}  // namespace tandivo::test
