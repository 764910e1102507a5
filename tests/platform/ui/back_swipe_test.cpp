// The back swipe of a navigation stack, which its delegate may refuse, and views a screen adds to the bar.
#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Swipes back on a stack of two screens, the list at the root and the chat on top, with a delegate
// that answers from a flag and counts how often it is asked. The count tells a refusal by the
// delegate from a swipe that never reached it.
class Gate : public BackSwipeDelegate {
public:
    bool allows = true;
    int asked = 0;
    bool backSwipeShouldBegin(NavigationController&) override {
        ++asked;
        return allows;
    }
};

class BackSwipeTest : public ScreenTest {
public:
    void SetUp() override {
        list = screen("List");
        chat = screen("Chat");
        nav = navigationWith(list);
        install(nav);
        onMain([&] {
            nav->setBackSwipeDelegate(gate);
            nav->push(chat, false);
        });
        robot.drain();
        // Drops what the setup itself logged, so an empty log after a swipe means the swipe caused
        // no screen events.
        log->take();
    }

    std::shared_ptr<RecordingScreen> list;
    std::shared_ptr<RecordingScreen> chat;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(BackSwipeTest, ARefusedBackSwipePopsNothing) {
    gate->allows = false;
    EXPECT_FALSE(robot.swipeBack(nav));
    EXPECT_EQ(gate->asked, 1);
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_TRUE(log->take().empty()) << "no screen so much as began to leave";
}

TEST_F(BackSwipeTest, AnAllowedBackSwipePopsTheTopScreenAndTheRootHasNone) {
    EXPECT_TRUE(robot.swipeBack(nav));
    EXPECT_EQ(nav->topViewController(), list);
    // The gate still allows swipes here, so the refusal comes from the stack being at its root;
    // the count stays at the 1 of the first swipe.
    EXPECT_FALSE(robot.swipeBack(nav)) << "the root has nothing to go back to";
    EXPECT_EQ(gate->asked, 1) << "nor is the delegate asked then";
}

TEST_F(BackSwipeTest, AViewAddedToTheBarStaysAsScreensComeAndGo) {
    onMain([&] {
        auto badge = std::make_shared<Label>("3");
        badge->setIdentifier("unreadBadge");
        badge->setFrame({30, 30, 20, 20});
        nav->navigationBar()->addSubview(badge);
    });
    EXPECT_TRUE(robot.swipeBack(nav));
    // The swipe removed the chat, so the same screen can be pushed again, and the badge has then
    // been through both a pop and a push.
    onMain([&] { nav->push(chat, false); });
    robot.drain();
    ASSERT_TRUE(robot.exists("unreadBadge"));
    std::shared_ptr<View> bar;
    onMain([&] { bar = nav->navigationBar(); });
    EXPECT_EQ(robot.find("unreadBadge")->superview(), bar);
}

}  // namespace
}  // namespace tandivo::test
