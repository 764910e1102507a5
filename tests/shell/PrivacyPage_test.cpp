// The static privacy page pushed from the registration screen: its title, its read-only text, and back.
#include <gtest/gtest.h>

#include "platform/ui/snapshot.h"
#include "platform/ui/text_view.h"
#include "shell/MyPrivacyPolicyViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

TEST_F(ShellScreenTest, ThePrivacyPageShowsItsTextReadOnlyAndGoesBack) {
    auto page = stack.push([] { return platform::ui::ViewController::create<MyPrivacyPolicyViewController>(); });
    EXPECT_EQ(page->title(), "Privacy");
    EXPECT_EQ(robot.find("pageTitle")->displayedText(), "Privacy");
    robot.onMain([&] {
        EXPECT_FALSE(page->text()->editable());
        EXPECT_NE(page->text()->text().find("profilo"), std::string::npos);
        EXPECT_TRUE(stack.navigation->navigationBarHidden()) << "the page draws its own bar";
        // The text starts 15 points from the left edge, as on the other pages: nothing drawn left of it.
        const auto drawn = platform::ui::Snapshot::render(*page->text(), 1);
        const auto darkIn = [&](int fromX, int toX) {
            for (int y = 8; y < 30; ++y) {
                for (int x = fromX; x < toX; ++x) {
                    const auto p = drawn.pixel(x, y);
                    if (p.a > 0x80 && p.r < 0x80) return true;
                }
            }
            return false;
        };
        EXPECT_FALSE(darkIn(0, 14)) << "a glyph's edge may shade the pixel before 15";
        EXPECT_TRUE(darkIn(14, 24));
    });
    ASSERT_TRUE(robot.tap("backButton"));
    EXPECT_EQ(stack.top(), stack.root);
}

}  // namespace
}  // namespace tandivo::test
