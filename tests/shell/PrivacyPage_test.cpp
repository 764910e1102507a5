// The static privacy page pushed from the registration screen: its title, its read-only text, and back.
#include <gtest/gtest.h>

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
    });
    ASSERT_TRUE(robot.tap("backButton"));
    EXPECT_EQ(stack.top(), stack.root);
}

}  // namespace
}  // namespace tandivo::test
