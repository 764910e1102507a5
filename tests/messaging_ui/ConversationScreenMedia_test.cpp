// The conversation screen's media side on two phones: a received picture opened from its cell, a picture
// attached through the bar reaching the other member, and the header's video button and the live session
// it joins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyMessage_System_TableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/messaging_ui/media_viewer_fixture.h"
#include "tests/support/video/video_session_constants.h"

namespace tandivo::test {
namespace {

// Plays the media and video flows through the real screens of two phones, "A" for Ana and "B" for
// Bob, who share the conversation c1. One member sends or joins, the pending work is settled, and
// then the cells or the top screen of a phone are examined. use() switches the phone that the
// shared helpers act on, so it comes before a step on the other side. Reads of views are run on
// the owning phone's main thread and copied out to locals.
class ConversationScreenMediaTest : public OneToOneChatTest {
protected:
    // The only media cell the phone's screen shows, or nullptr.
    std::shared_ptr<MyMessageMediaCell> mediaCell(const std::string& phoneName,
                                                  const std::shared_ptr<MyConversationChatViewController>& screen) {
        std::shared_ptr<MyMessageMediaCell> found;
        robot(phoneName).onMain([&] {
            // Layout comes first so that visibleCells() reflects rows that have just arrived. Were
            // there several media cells, the last one visited would be returned.
            screen->tableView()->layoutIfNeeded();
            for (const auto& cell : screen->tableView()->visibleCells()) {
                if (auto media = std::dynamic_pointer_cast<MyMessageMediaCell>(cell)) found = media;
            }
        });
        return found;
    }
    bool sizePillShows(const std::string& phoneName, const MyMessageMediaCell& cell) {
        bool shows = false;
        robot(phoneName).onMain([&] { shows = !cell.downloadInfo()->hidden(); });
        return shows;
    }
};

TEST_F(ConversationScreenMediaTest, AReceivedPictureOpensFromItsThumbnailAndItsCellLosesTheSizePill) {
    use("B");
    // Two pictures are sent: the 300 by 200 file and a 60 by 40 thumbnail. Ana's cell can show the
    // small one while the file itself is still to be fetched, which is why the size pill is there.
    messages().sendMessageMedia("harbour", pngBytes(300, 200), pngBytes(60, 40), "IMAGE", "c1",
                                [](const auto&, const auto&) {});
    // Lets the upload and the message finish before Ana opens the conversation, so the cell is
    // there on the first look.
    world_.drain();
    auto screen = open("A", "c1");
    auto cell = mediaCell("A", screen);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->getMessage().media.caption, "harbour");
    EXPECT_TRUE(sizePillShows("A", *cell)) << "the file is not on A's phone yet";

    ASSERT_TRUE(robot("A").tap(cell->thumbnail()));
    settle();
    auto viewerStack = std::dynamic_pointer_cast<platform::ui::NavigationController>(presentedBy(robot("A"), stack("A")));
    ASSERT_TRUE(viewerStack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyImageViewController>(viewerStack->topViewController()));
    // Tapping the thumbnail must not leave its row selected behind the viewer.
    robot("A").onMain([&] { EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()); });

    ASSERT_TRUE(robot("A").tap("strlocBack"));
    settle();
    EXPECT_FALSE(presentedBy(robot("A"), stack("A")));
    // Looked up again because the refresh may have given the row a different cell; the old pointer
    // could show an outdated state.
    cell = mediaCell("A", screen);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(sizePillShows("A", *cell));
}

TEST_F(ConversationScreenMediaTest, APictureAttachedThroughTheBarShowsOnTheOtherMembersScreen) {
    // Both screens are open before the picture is sent, so Bob's row has to arrive on a screen
    // already showing.
    auto bobScreen = open("B", "c1");
    auto anaScreen = open("A", "c1");
    // The steps depend on each other: the attach button opens the sheet, its action the picker,
    // the picked image the cropper, and the confirm button sends. A failed step stops the test
    // there.
    ASSERT_TRUE(robot("A").tap("attachButton"));
    ASSERT_TRUE(robot("A").tapAlertButton(platform::localizedString("strlocChat_Input_Image")));
    ASSERT_TRUE(robot("A").pickImage(platform::media::Image(300, 200, platform::media::Rgba{0x20, 0x60, 0xA0, 0xFF})));
    ASSERT_TRUE(robot("A").crop());
    ASSERT_TRUE(robot("A").tap("confirmButton"));
    settle();
    // Confirming closes the attachment screens and returns to the very same conversation screen.
    EXPECT_EQ(stack("A").top(), anaScreen);
    auto sent = mediaCell("A", anaScreen);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->direction(), MyMessageBaseCell::Direction::Out);

    // Bob's phone becomes the one in use before settling, so that his side takes in what Ana sent.
    use("B");
    settle();
    auto received = mediaCell("B", bobScreen);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->kind(), MyMessageMediaCell::Kind::Image);
    // The same message is Out on Ana's phone and InOneToOne on Bob's.
    EXPECT_EQ(received->direction(), MyMessageBaseCell::Direction::InOneToOne);
    EXPECT_EQ(received->getMessage().details.senderId, ana_);
    robot("B").onMain([&] { EXPECT_TRUE(received->thumbnail()->image()); });
}

TEST_F(ConversationScreenMediaTest, TheVideoButtonFollowsTheStoredSwitchAndWithoutASessionShowsTheConnectionAlert) {
    for (const auto& [value, shows] : {std::pair{"", true}, {"DISABLED", false}, {"ENABLED", true}}) {
        SCOPED_TRACE(value);
        // Tests the first character: "" skips the storing, so the first round covers a phone with
        // no constant. It has to come first, since a constant stored by a later round would
        // remain.
        if (*value) {
            robot("A").onMain([&] {
                MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
                    STREAMING_ENABLED, {{"details", {{"constantId", STREAMING_ENABLED}, {"value", value}}}});
            });
        }
        auto screen = open("A", "c1");
        EXPECT_EQ(!robot("A").find("headerButtonRight")->hidden(), shows);
        // The screen is popped so that the next round opens a new one under the new value.
        robot("A").onMain([&] { stack("A").navigation->pop(false); });
        settle();
    }
    // The last round left ENABLED stored, so the button is visible. The test has given c1 no
    // session, so tapping it ends in the alert.
    auto screen = open("A", "c1");
    ASSERT_TRUE(robot("A").tap("headerButtonRight"));
    settle();
    auto alert = robot("A").alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), platform::localizedString("strlocErrorConnection"));
}

TEST_F(ConversationScreenMediaTest, JoiningTheLiveSessionShowsTheJoinedRowOnTheOtherMembersOpenScreen) {
    // The service's addresses have to be stored before a session is requested from it.
    storeVideoSessionConstants(world_.world());
    std::optional<std::string> session;
    MyTandivo::networkManager().streaming_getSessionForConversation(
        "c1", "1_V_1", ana_, [&](const auto& value, const auto&) { session = value; });
    world_.drain();
    // The callback fills session during the drain above; a missing value and an empty id both stop
    // the test here.
    ASSERT_TRUE(session && !session->empty());
    nlohmann::json info = infoNode("c1", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    info["details"]["streamingId"] = *session;
    // Where a conversation's creation puts it: the cloud's details name the session its members may join.
    setCloud("conversations/c1/info", info);
    // The phone's store gets the same node as the cloud, streamingId included, so the header
    // button finds the session to join.
    conversationTable().insertUpdateConversation("c1", info);

    // Bob's screen is open before Ana joins, so the row must appear without reopening the
    // conversation.
    auto bobScreen = open("B", "c1");
    open("A", "c1");
    ASSERT_TRUE(robot("A").tap("headerButtonRight"));
    settle();
    auto live = std::dynamic_pointer_cast<MyLiveStreamingViewController>(stack("A").top());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->sessionId(), *session);

    use("B");
    settle();
    const auto shown = bobScreen->getAllMessagesShown();
    // Nobody has typed anything in c1, so the single message shown is the one that joining
    // produced.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].details.message_type, "SYSTEM");
    EXPECT_EQ(shown[0].details.senderId, ana_);
    std::string rowText;
    robot("B").onMain([&] {
        bobScreen->tableView()->layoutIfNeeded();
        for (const auto& cell : bobScreen->tableView()->visibleCells()) {
            // Reads the text from the drawn cell and not from the message, which shows that the
            // row really is displayed as a system row.
            if (auto system = std::dynamic_pointer_cast<MyMessage_System_TableViewCell>(cell)) {
                rowText = system->textView()->text();
            }
        }
    });
    EXPECT_NE(rowText.find("partecipa alla diretta video"), std::string::npos) << rowText;
    stack("B").snapshot("conversation_joined_row.png");
}

}  // namespace
}  // namespace tandivo::test
