// Members' profiles from the conversation screen: the sheet a tap on another member's row in a group
// opens, and the header's picture and title in a one-to-one conversation.
#include <gtest/gtest.h>

#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/messaging_ui/media_viewer_fixture.h"

namespace tandivo::test {
namespace {

// Ana and Bob also share the private group "g1".
class ConversationMembersTest : public OneToOneChatTest {
protected:
    // The base goes first because it provides ana_ and bob_. Ending on use("A") leaves Ana's phone
    // as the one in use when a test begins.
    void SetUp() override {
        OneToOneChatTest::SetUp();
        share("g1", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
        use("A");
    }

    // Ana taps the row showing text on her screen.
    void tapRowOf(const std::shared_ptr<MyConversationChatViewController>& screen, const std::string& text) {
        // The position of the text in the shown list doubles as the row number in section 0. With
        // "rounds at nine?" and "yes" shown, "yes" is at offset 1 and row 1 is tapped. If a text
        // occurs twice, the first is taken.
        const auto texts = shownTexts(screen);
        const auto found = std::find(texts.begin(), texts.end(), text);
        // Stops before the subtraction below, which for a missing text would give the row after
        // the last one.
        ASSERT_NE(found, texts.end()) << text;
        ASSERT_TRUE(robot("A").tapRow(screen->tableView(), {0, static_cast<int>(found - texts.begin())}));
        settle();
    }
    // The sheet or alert over ana's stack, or nullptr.
    std::shared_ptr<platform::ui::AlertController> sheet() {
        // The cast gives null both when nothing is presented and when something other than an
        // alert controller is.
        return std::dynamic_pointer_cast<platform::ui::AlertController>(presentedBy(robot("A"), stack("A")));
    }
    std::shared_ptr<MyContactProfileViewController> profileOnTop() {
        return std::dynamic_pointer_cast<MyContactProfileViewController>(stack("A").top());
    }
    // Rebuilds the action's title as the app shows it: the localized label, a space, then the
    // sender's full name.
    static std::string profileOfBob() {
        return platform::localizedString("strlocChat_Message_Options_Info_User") + " Bob Bianchi";
    }
};

TEST_F(ConversationMembersTest, InAGroupAnotherMembersRowOpensTheSheetWhoseActionOpensTheSendersProfile) {
    // Bob's message is sent first and Ana's second, so her screen holds one row of each kind to
    // tap.
    open("B", "g1");
    typeAndSend("B", "rounds at nine?");
    auto screen = open("A", "g1");
    typeAndSend("A", "yes");

    tapRowOf(screen, "yes");
    EXPECT_FALSE(sheet()) << "the member's own message";

    tapRowOf(screen, "rounds at nine?");
    auto shown = sheet();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->style(), platform::ui::AlertController::Style::ActionSheet);
    EXPECT_EQ(shown->title(), "");
    EXPECT_EQ(shown->message(), "");
    // The order counts: Cancel sits at index 0 and the profile action at index 1.
    ASSERT_EQ(shown->actions().size(), 2u);
    EXPECT_EQ(shown->actions()[0].title, platform::localizedString("strlocAlertButtonCancel"));
    EXPECT_EQ(shown->actions()[0].style, platform::ui::AlertAction::Style::Cancel);
    EXPECT_EQ(shown->actions()[1].title, profileOfBob());
    // The tapped row must not stay selected underneath the sheet.
    robot("A").onMain([&] { EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()); });
    stack("A").snapshot("conversation_sender_sheet.png");

    ASSERT_TRUE(robot("A").tapAlertButton(platform::localizedString("strlocAlertButtonCancel")));
    settle();
    // Cancelling leaves the same screen object on top, so no profile was pushed.
    EXPECT_EQ(stack("A").top(), screen);

    // The sheet was closed by Cancel, so it is opened again to try its other action.
    tapRowOf(screen, "rounds at nine?");
    ASSERT_TRUE(robot("A").tapAlertButton(profileOfBob()));
    settle();
    auto profile = profileOnTop();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, bob_);
    // Reached from a group, the profile offers to send a message; the one-to-one test below
    // expects the opposite from the header.
    EXPECT_TRUE(profile->sendEnabled());
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
    EXPECT_TRUE(robot("A").existsText(platform::localizedString("strlocUsersSendMessage")));
    stack("A").snapshot("conversation_sender_profile.png");

    // The group's header opens no member's profile but the group's settings.
    robot("A").onMain([&] { stack("A").navigation->pop(false); });
    settle();
    ASSERT_TRUE(robot("A").tap("headerButtonProfile"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MyChatSettingsViewController>(stack("A").top()));
}

TEST_F(ConversationMembersTest, AMessageOfASenderNobodyKnowsOpensTheSheetButNoProfile) {
    // Written straight into the message table, because no phone in the test belongs to this
    // sender. The id and sender fields are replaced after newMessage has filled in the rest.
    MyTD_Message ghost = newMessage("g1", "PRIVATE_GROUP", "who am I?");
    ghost.details.messageId = "-Nghost";
    ghost.details.senderId = "nobody-uid";
    ghost.details.sender_fullname = "Gina Ghost";
    ghost.status = "READ";
    messageTable().insertUpdateMessage(ghost);
    auto screen = open("A", "g1");

    tapRowOf(screen, "who am I?");
    // The name comes from the message's own sender_fullname, so the sheet can be titled although
    // the sender's uid matches no known member.
    const std::string action = platform::localizedString("strlocChat_Message_Options_Info_User") + " Gina Ghost";
    ASSERT_TRUE(sheet());
    ASSERT_TRUE(robot("A").tapAlertButton(action));
    settle();
    // The action was tapped, but without a member to show, the conversation stays on top.
    EXPECT_EQ(stack("A").top(), screen);
}

TEST_F(ConversationMembersTest, InAOneToOneConversationRowsOpenNothingAndTheHeaderOpensTheOtherMemberWithoutTheSendRow) {
    open("B", "c1");
    typeAndSend("B", "hi Ana");
    auto screen = open("A", "c1");
    // Bob's row would open the sheet in a group; here the conversation type alone makes the tap do
    // nothing.
    tapRowOf(screen, "hi Ana");
    EXPECT_FALSE(sheet());
    EXPECT_EQ(stack("A").top(), screen);

    ASSERT_TRUE(robot("A").tap("headerButtonProfile"));
    settle();
    auto profile = profileOnTop();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, bob_);
    // The flag and the visible row are checked separately: sending is off on the controller, and
    // the text is not on the screen either.
    EXPECT_FALSE(profile->sendEnabled());
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
    EXPECT_FALSE(robot("A").existsText(platform::localizedString("strlocUsersSendMessage")));
    stack("A").snapshot("conversation_header_profile.png");
}

}  // namespace
}  // namespace tandivo::test
