// Leaving a live session: back, a disconnect that fails, a log-out and a released screen all end the own
// stream for the others.
#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

class LiveLeavingTest : public LiveSessionTest {
protected:
    // The user ids the member's screen lists among its participants.
    std::vector<std::string> seenBy(const std::string& member) {
        std::vector<std::string> users;
        for (const auto& element : phone(member).live->streams()) users.push_back(element->getUserId());
        return users;
    }
};

TEST_F(LiveLeavingTest, BackLeavesTheSessionAndTheOthersLayoutFollows) {
    auto screen = open("a");
    open("b");
    open("c");
    EXPECT_EQ(phone("b").live->currentVisualizationType(), 4);
    ASSERT_TRUE(robot->tap("backButton"));
    EXPECT_NE(stack->top(), screen);
    robot->advance(100);
    for (const char* member : {"b", "c"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(seenBy(member).size(), 1u);
        EXPECT_EQ(phone(member).live->currentVisualizationType(), 1);
    }
    EXPECT_EQ(tile("b", 1, 1), (TileView{"Carla Northam", c, std::nullopt}));
    EXPECT_EQ(hub().connectionCount(), 2u);
}

TEST_F(LiveLeavingTest, ADisconnectThatFailsKeepsTheScreenUntilASecondBack) {
    auto screen = open("a");
    open("b");
    hub().failNextDisconnect();
    ASSERT_TRUE(robot->tap("backButton"));
    EXPECT_EQ(stack->top(), screen);
    EXPECT_EQ(logLinesWith(log_, "Unable to disconnect ("), 1u);
    EXPECT_EQ(seenBy("b"), std::vector<std::string>{a});
    ASSERT_TRUE(robot->tap("backButton"));
    EXPECT_NE(stack->top(), screen);
    EXPECT_TRUE(seenBy("b").empty());
}

TEST_F(LiveLeavingTest, ALogOutOrAReleasedScreenEndsTheOwnStream) {
    open("b");
    // Released: popped by something other than its back button, and let go.
    {
        auto screen = open("a");
        EXPECT_EQ(seenBy("b"), std::vector<std::string>{a});
        robot->onMain([&] { stack->navigation->pop(false); });
        phone("a").live.reset();
        screen.reset();
        robot->drain();
        EXPECT_TRUE(seenBy("b").empty());
    }
    // A log-out with the screen up, even when its disconnect fails.
    auto screen = open("a");
    EXPECT_EQ(seenBy("b"), std::vector<std::string>{a});
    hub().failNextDisconnect();
    robot->onMain([&] { MyTandivo::loginManager().logout([](const auto&) {}); });
    robot->drain();
    EXPECT_TRUE(seenBy("b").empty());
    EXPECT_FALSE(screen->session());
    EXPECT_NE(stack->top(), screen);
}

}  // namespace
}  // namespace tandivo::test
