// The layout buttons and the participants' sheets: a chosen layout holds, a listed participant moves to a
// tile position, a hidden stored participant comes into a tile, and the profile opens.
#include <gtest/gtest.h>

#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/ui/table_view.h"
#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

// Checks A's live session screen as its user works it: a layout button fixes how many tiles there
// are, and the sheets of a list row or a tile then swap participants between tiles and list. After
// each step the tests compare the open sheet's titles, the user ids not shown and the name and
// frame in a tile. Members join in a fixed order, and the expected lists depend on it. A sheet has
// to be open before its titles are read or one of its buttons is tapped.
class LiveSheetsTest : public LiveSessionTest {
protected:
    std::vector<std::string> sheetTitles() {
        std::vector<std::string> titles;
        auto sheet = robot->alert();
        // With no sheet up the list comes back empty, so a missing sheet fails the comparison
        // instead of dereferencing null.
        if (!sheet) return titles;
        robot->onMain([&] {
            for (const auto& action : sheet->actions()) titles.push_back(action.title);
        });
        return titles;
    }
    // Keeps the order of streamsNotShown(), so comparing with it checks each participant's place
    // in the list as well as who is hidden.
    std::vector<std::string> hiddenUsers(const std::shared_ptr<MyLiveStreamingViewController>& screen) {
        std::vector<std::string> users;
        for (const auto& element : screen->streamsNotShown()) users.push_back(element->getUserId());
        return users;
    }
    static std::string moveHere(const std::string& name) {
        return platform::format(text("strlocStreaming_Options_Switch_Here_Person"), {name});
    }
    // Positions count from 1, as tile() does: position(1) is the first tile.
    static std::string position(int number) {
        return platform::format(text("strlocStreaming_Options_Switch_To_Pos"), {number});
    }
};

TEST_F(LiveSheetsTest, AChosenLayoutHoldsAndTheSheetsMoveParticipantsBetweenTilesAndList) {
    auto screen = open("a");
    for (const char* member : {"b", "c", "d"}) open(member);
    // Three others in the session give layout 4 by itself, before anybody has chosen one.
    ASSERT_EQ(screen->currentVisualizationType(), 4);

    ASSERT_TRUE(robot->tap("visualization_Button_01"));
    robot->advance(100);
    EXPECT_EQ(screen->currentVisualizationType(), 1);
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Bruno Zanorth", b, std::nullopt}));
    // Layout 1 has a single tile: B, the first to join, keeps it, and C and D go to the list in
    // joining order.
    EXPECT_EQ(hiddenUsers(screen), (std::vector<std::string>{c, d}));
    // A later arrival, known by nothing but its id, is listed too: the chosen layout holds.
    VideoPeer& unnamed = peer("p1");
    EXPECT_EQ(screen->currentVisualizationType(), 1);
    EXPECT_EQ(hiddenUsers(screen), (std::vector<std::string>{c, d, unnamed.userId()}));

    // A row's sheet: the positions of layout 1, that is one.
    ASSERT_TRUE(robot->tapRow(screen->interface()->partecepants_tableView, {0, 0}));
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{text("strlocAlertButtonCancel"), text("strlocStreaming_Options_Info"), position(1)}));
    stack->snapshot("live-session-row-sheet.png");
    ASSERT_TRUE(robot->tapAlertButton(position(1)));
    robot->advance(100);
    // Row 0 was C. The move is a swap: C takes the tile and B takes C's place at the head of the
    // list, so {C, D, p1} becomes {B, D, p1}.
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Carla Northam", c, std::nullopt}));
    EXPECT_EQ(hiddenUsers(screen), (std::vector<std::string>{b, d, unnamed.userId()}));

    // The tile's sheet offers each hidden participant this phone has stored; the unnamed one has none.
    ASSERT_TRUE(robot->tap("person_01_c01_info"));
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{text("strlocAlertButtonCancel"), text("strlocStreaming_Options_Info"),
                                                       moveHere("Bruno Zanorth"), moveHere("Dario de Luca")}));
    stack->snapshot("live-session-tile-sheet.png");
    ASSERT_TRUE(robot->tapAlertButton(moveHere("Dario de Luca")));
    robot->advance(100);
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Dario de Luca", d, std::nullopt}));
    // The same swap from the tile's side: Dario was second in the list, so Carla, who had the
    // tile, becomes second and Bruno stays first.
    EXPECT_EQ(hiddenUsers(screen), (std::vector<std::string>{b, c, unnamed.userId()}));
}

TEST_F(LiveSheetsTest, RowSheetsOfferTheTilesOfTheLayoutAndInfoOfAnEmptyTileDoesNothing) {
    auto screen = open("a");
    for (const char* member : {"b", "c", "d"}) open(member);
    peer("p1", std::pair{"Pia", "Uno"});
    peer("p2", std::pair{"Pio", "Due"});
    // Five others are present: B, C, D and two named peers. Four tiles leave one of them in the
    // list, so row 0 exists to be tapped; the second case takes the other branch.
    for (const auto& [button, offered] : {std::pair{"visualization_button_04", 4}, {"visualization_button_06", 5}}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(robot->tap(button));
        robot->advance(100);
        if (offered == 4) {
            ASSERT_TRUE(robot->tapRow(screen->interface()->partecepants_tableView, {0, 0}));
            auto titles = sheetTitles();
            // Cancel and Info come before the positions, so four tiles make six titles, and the
            // last one is position 4.
            ASSERT_EQ(titles.size(), 2u + offered);
            EXPECT_EQ(titles.back(), position(offered));
            // Closes this sheet, since the next round ends by checking that no alert is up.
            ASSERT_TRUE(robot->tapAlertButton(text("strlocAlertButtonCancel")));
        } else {
            // Five in six tiles: nobody is listed, and tile six has nobody to tell about.
            EXPECT_EQ(rows("a"), 0u);
            ASSERT_TRUE(robot->tap("person_06_c06_info"));
            EXPECT_FALSE(robot->alert());
        }
    }
}

TEST_F(LiveSheetsTest, TheProfileOfAParticipantOpensWithoutSendingAndTheSessionGoesOn) {
    auto screen = open("a");
    open("b");
    ASSERT_TRUE(robot->tap("person_01_c01_info"));
    ASSERT_TRUE(robot->tapAlertButton(text("strlocStreaming_Options_Info")));
    auto profile = std::dynamic_pointer_cast<MyContactProfileViewController>(stack->top());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, b);
    EXPECT_FALSE(profile->sendEnabled());
    robot->advance(100);
    // Read while the profile is still on top: B's frame is in the tile and the session is
    // connected although the screen is covered.
    const std::string before = tile("a", 1, 1).frameName;
    EXPECT_EQ(before, b);
    EXPECT_EQ(screen->session()->state(), platform::video::VideoSessionState::Connected);
    ASSERT_TRUE(robot->tap("backButton"));
    // Going back shows the very same screen object, so the session was neither left nor joined
    // anew.
    EXPECT_EQ(stack->top(), screen);
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Bruno Zanorth", b, std::nullopt}));
}

}  // namespace
}  // namespace tandivo::test
