// The tab bar opens a conversation on its chats tab; the chats tab's badge counts what the screen has not
// shown yet.
#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/window.h"
#include "shell/MyAppTabBarController.h"
#include "tests/messaging_ui/chat_screen_fixture.h"

namespace tandivo::test {
namespace {

// Checks how the tab bar root leads into a conversation and back out: a message sent from phone A
// raises the badge of B's chats tab, presentChatViewWithThread selects that tab and pushes the
// chat screen, and leaving that screen brings the bar back. Both tests first build the root with
// showTabBar(), which makes B the current phone. Work on the controllers runs inside onMain, and
// settle() follows it so that what it set off has run before the next expectation.
class ConversationFromTabBarTest : public OneToOneChatTest {
protected:
    // Bob's phone shows the tab bar root, its counters started as the root starts them.
    std::shared_ptr<MyAppTabBarController> showTabBar() {
        use("B");
        std::shared_ptr<MyAppTabBarController> tabs;
        robot("B").onMain([&] {
            tabs = platform::ui::ViewController::create<MyAppTabBarController>();
            robot("B").application().mainWindow()->setRootViewController(tabs);
        });
        settle();
        return tabs;
    }

    std::string chatsBadge(const std::shared_ptr<MyAppTabBarController>& tabs) {
        std::string badge;
        robot("B").onMain([&] {
            // An item without a badge answers as an empty string, so comparing with "" means that
            // nothing is counted.
            badge = tabs->viewControllers()[MyAppTabBarController::kTabChats]->tabBarItem().badgeValue().value_or("");
        });
        return badge;
    }
};

TEST_F(ConversationFromTabBarTest, TheChatsBadgeCountsTheHelloUntilBobOpensTheConversationFromTheTabBar) {
    auto tabs = showTabBar();
    auto screenA = open("A", "c1");
    typeAndSend("A", "hello");
    // The two steps before worked on phone A; B is made current again because its counter is the
    // one that has to follow.
    use("B");
    settle();
    EXPECT_EQ(chatsBadge(tabs), "1");

    // Deeper screens of any tab go first.
    robot("B").onMain([&] {
        // The extra screen makes the news stack two deep, so the size of 1 expected after the
        // presentation proves that it was popped.
        tabs->setSelectedIndex(MyAppTabBarController::kTabNews);
        tabs->screens().newsNavigationController->push(
            platform::ui::ViewController::create<platform::ui::ViewController>(), false);
    });
    settle();
    robot("B").onMain([&] { tabs->presentChatViewWithThread(std::string("c1")); });
    settle();
    std::shared_ptr<MyConversationChatViewController> screenB;
    robot("B").onMain([&] {
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabChats);
        EXPECT_EQ(tabs->screens().newsNavigationController->viewControllers().size(), 1u);
        const auto& chats = tabs->screens().myChatsNavigationController->viewControllers();
        ASSERT_EQ(chats.size(), 2u);
        screenB = std::dynamic_pointer_cast<MyConversationChatViewController>(chats.back());
        EXPECT_TRUE(tabs->tabBarHidden());
    });
    // A failed ASSERT inside the lambda leaves only the lambda; this one ends the test before
    // screenB is dereferenced.
    ASSERT_TRUE(screenB);
    EXPECT_EQ(shownTexts(screenB), std::vector<std::string>{"hello"});
    EXPECT_EQ(chatsBadge(tabs), "");

    // Back on the chats tab, the bar shows again.
    robot("B").onMain([&] { screenB->onClick_back(); });
    settle();
    robot("B").onMain([&] { EXPECT_FALSE(tabs->tabBarHidden()); });
}

TEST_F(ConversationFromTabBarTest, NoConversationOpensNothing) {
    auto tabs = showTabBar();
    robot("B").onMain([&] {
        // Starting from another tab makes an unwanted switch to the chats tab visible.
        tabs->setSelectedIndex(MyAppTabBarController::kTabNews);
        tabs->presentChatViewWithThread(std::nullopt);
        tabs->presentChatViewWithThread(std::string());
    });
    settle();
    robot("B").onMain([&] {
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabNews);
        EXPECT_EQ(tabs->screens().myChatsNavigationController->viewControllers().size(), 1u);
    });
}

}  // namespace
}  // namespace tandivo::test
