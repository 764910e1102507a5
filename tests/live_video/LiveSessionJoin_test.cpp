// Joining a live session: the overlay, the own picture, the others in the tiles of the layout their
// number asks for, named, and the rest listed unsubscribed.
#include <gtest/gtest.h>

#include "live_video/MyLiveStreamingUserTableViewCell.h"
#include "platform/ui/button.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/table_view.h"
#include "platform/video/video_subscriber.h"
#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::VideoPanel;

TEST_F(LiveSessionTest, MembersJoiningOneByOneFillTheTilesUnderTheirNames) {
    auto screen = open("a", std::nullopt, false);
    // The overlay shows at once, before anything has been heard of the session.
    EXPECT_TRUE(overlayVisible(*robot, screen->progressOverlay()));
    world_.drain();
    EXPECT_FALSE(overlayVisible(*robot, screen->progressOverlay()));
    robot->advance(200);
    EXPECT_EQ(ownFrame("a"), a);
    EXPECT_EQ(screen->currentVisualizationType(), 1);
    EXPECT_EQ(tile("a", 1, 1), TileView{});

    open("b");
    open("c");
    robot->advance(200);
    EXPECT_EQ(screen->currentVisualizationType(), 4);
    EXPECT_EQ(tile("a", 4, 1), (TileView{"Bruno Zanorth", b, std::nullopt}));
    EXPECT_EQ(tile("a", 4, 2), (TileView{"Carla Northam", c, std::nullopt}));
    EXPECT_EQ(tile("a", 4, 3).label, "");
    EXPECT_EQ(tile("a", 4, 4).label, "");
    EXPECT_EQ(rows("a"), 0u);
    // Each sees the others, and only the others.
    EXPECT_EQ(tile("b", 4, 1).frameName, a);
    EXPECT_EQ(tile("b", 4, 2).frameName, c);
    EXPECT_EQ(ownFrame("c"), c);
    EXPECT_TRUE(takeAlerts("a").empty());
    stack->snapshot("live-session-three-members.png");
}

TEST_F(LiveSessionTest, TheNumberOfParticipantsChoosesTheLayoutAndTheRestAreListedUnsubscribed) {
    auto screen = open("a");
    const struct {
        size_t participants;
        int type;
        size_t rows;
    } steps[] = {{0, 1, 0}, {1, 1, 0}, {2, 4, 0}, {4, 4, 0}, {5, 6, 0}, {6, 6, 0}, {7, 6, 1}};
    std::vector<VideoPeer*> joined;
    for (const auto& step : steps) {
        while (joined.size() < step.participants) {
            const std::string name = "p" + std::to_string(joined.size() + 1);
            // Every other one has a public profile; the others are known by nothing but their id.
            if (joined.size() % 2 == 0) joined.push_back(&peer(name, std::pair{"Peer", name}));
            else joined.push_back(&peer(name));
        }
        robot->advance(100);
        SCOPED_TRACE(step.participants);
        EXPECT_EQ(screen->currentVisualizationType(), step.type);
        EXPECT_EQ(rows("a"), step.rows);
        EXPECT_EQ(screen->streams().size(), step.participants);
        if (step.participants == 0) {
            EXPECT_EQ(tile("a", 1, 1), TileView{});
        }
        if (step.participants == 2) {
            EXPECT_EQ(tile("a", 4, 3).label, "");
        }
        if (step.participants == 5) {
            EXPECT_EQ(tile("a", 6, 6).label, "");
        }
    }
    EXPECT_EQ(tile("a", 6, 1), (TileView{"Peer p1", joined[0]->userId(), std::nullopt}));
    // A participant without a profile is shown, unnamed.
    EXPECT_EQ(tile("a", 6, 2), (TileView{"", joined[1]->userId(), std::nullopt}));
    // The seventh is listed, and the hub carries its frames to nobody.
    const auto listed = screen->streamsNotShown();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->getUserId(), joined[6]->userId());
    EXPECT_FALSE(listed[0]->getSubscriber());
    EXPECT_EQ(screen->session()->subscriberCount(), 6u);
    auto cell = std::dynamic_pointer_cast<MyLiveStreamingUserTableViewCell>(
        robot->shownCell(screen->interface()->partecepants_tableView, {0, 0}));
    ASSERT_TRUE(cell);
    robot->onMain([&] {
        EXPECT_EQ(cell->userName()->text(), "Peer p7");
        EXPECT_FALSE(cell->audioButtonOn()->hidden());
        EXPECT_TRUE(cell->audioButtonOff()->hidden());
        EXPECT_FALSE(cell->videoButtonOn()->hidden());
    });
    stack->snapshot("live-session-seven-participants.png");
}

TEST_F(LiveSessionTest, AStreamAnnouncedTwiceIsListedOnce) {
    auto screen = open("a");
    hub().announceNextStreamTwice();
    open("b");
    robot->advance(100);
    ASSERT_EQ(screen->streams().size(), 1u);
    EXPECT_EQ(screen->currentVisualizationType(), 1);
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Bruno Zanorth", b, std::nullopt}));
}

}  // namespace
}  // namespace tandivo::test
