// Where the navigation bar puts a screen's own title view among its buttons.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// A 220 × 44 title view is centred on a 375-point bar below its 20-point status bar, and kept from running
// under a button a member sees: the back button "‹ Indietro" (10 characters of 9 points and 8 on each side,
// from x 8 to 114) leaves it 2 × (187.5 - 114) = 147 points. A blank spacer of 20 spaces only holds room.
TEST_F(UiTest, ATitleViewKeepsItsWidthUnlessItWouldRunUnderAButton) {
    struct Case {
        const char* bar;
        std::optional<std::string> backTitle;
        std::function<void(NavigationItem&)> items;
        const char* frame;
    };
    const Case cases[] = {
        {"alone", std::nullopt, [](NavigationItem&) {}, "77.5 20 220 44"},
        {"beside a back button", "Indietro", [](NavigationItem&) {}, "114 20 147 44"},
        {"beside a blank spacer", std::nullopt,
         [](NavigationItem& item) { item.setLeftItem(BarButtonItem{std::string(20, ' '), std::nullopt, "spacer"}); },
         "77.5 20 220 44"},
    };
    for (const Case& c : cases) {
        onMain([&] {
            NavigationItem item;
            auto title = std::make_shared<View>(Rect{0, 0, 220, 44});
            item.setTitleView(title);
            c.items(item);
            auto bar = std::make_shared<NavigationBar>();
            bar->setFrame({0, 0, 375, 64});
            bar->show(item, c.backTitle, [] {});
            bar->layoutIfNeeded();
            EXPECT_EQ(frameText(title->frame()), c.frame) << c.bar;
        });
    }
}

}  // namespace
}  // namespace tandivo::test
