// A group from its creation to three members chatting, as each member's chats tab shows it: the creation
// form's checks, the picker, the picture, the invitations arriving on open tabs, accepted and rejected, and
// the rows, pill and badge of the messages that follow.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyUtils.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/tab_bar.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "tests/messaging_ui/group_fixture.h"
#include "tests/support/ui/error_alert_text.h"

namespace tandivo::test {
namespace {

using platform::localizedString;

// The size of the PNG the storage serves at a download address.
std::pair<int, int> servedSize(platform::World& world, const std::string& address) {
    const auto reply = world.shared<platform::cloud::StorageServer>().serve({.url = address});
    auto image = platform::media::Image::decode(reply.body);
    if (!image.ok()) return {0, 0};
    return {image.value->width(), image.value->height()};
}

TEST_F(GroupMembersTest, ATeamGoesFromCreationToThreeMembersChatting) {
    // B's chats tab shows while A creates the group.
    on("B");
    ASSERT_TRUE(listed("B").empty());

    auto creator = openCreator();
    ASSERT_TRUE(creator);
    robots_.at("A")->onMain([&] { EXPECT_TRUE(tabBar("A")->tabBarHidden()) << "the form hides the tab bar"; });
    ASSERT_TRUE(on("A").tap("confirmButton"));
    EXPECT_EQ(takeAlert("A"), errorAlert("strlocChatCreator_Error_Name"));

    nameGroup(creator, "Team");
    auto picker = openPicker(creator);
    tickInPicker(picker, b);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    ASSERT_EQ(top("A"), creator);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    EXPECT_EQ(takeAlert("A"), errorAlert("strlocChatCreator_Error_User")) << "one invitee is not enough";

    // C is not in A's store: the picker's search finds her.
    picker = openPicker(creator);
    EXPECT_EQ(ticked(picker), std::vector<std::string>{b});
    searchFor("northam");
    tickInPicker(picker, c);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    robots_.at("A")->onMain([&] { EXPECT_EQ(creator->peopleToInvite(), (std::vector<std::string>{b, c})); });

    ASSERT_TRUE(on("A").tapRow(creator->tableView(), {MyChatCreatorViewController::Picture, 0}));
    ASSERT_TRUE(on("A").pickImage(platform::media::Image(4000, 3000, platform::media::Rgba{0x30, 0x90, 0x30, 0xFF})));
    ASSERT_TRUE(on("A").crop());
    auto pictureRow = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(
        on("A").shownCell(creator->tableView(), {MyChatCreatorViewController::Picture, 0}));
    ASSERT_TRUE(pictureRow);
    on("A").onMain([&] {
        ASSERT_TRUE(creator->conversationImage());
        EXPECT_EQ(creator->conversationImage()->width(), creator->conversationImage()->height()) << "a square crop";
        EXPECT_EQ(pictureRow->pictureView()->image(), creator->conversationImage());
    });
    stack->snapshot("chat-creator-filled.png");

    on("A").onMain([&] {
        creator->onClick_confirm();
        auto hud = creator->progressOverlay().hud();
        EXPECT_TRUE(hud && !hud->hidden()) << "the overlay while the group is made";
    });
    world_.advance(1000);
    ASSERT_EQ(top("A"), chats("A"));
    ASSERT_EQ(listed("A"), std::vector<std::string>{"Team"});
    // The group's last message is one of A's two notices, made in the same millisecond, each naming her:
    // the row says it once, whole.
    const Row created = conversationRow("A", 0);
    EXPECT_EQ(created.title, "Team");
    EXPECT_EQ(created.sender, "") << "no sender line over a notice";
    const std::set<std::string> notices = {"Anna Alberti ha creato la conversazione",
                                           "Anna Alberti partecipa alla conversazione"};
    EXPECT_TRUE(notices.count(created.preview)) << created.preview;
    std::string conversationId;
    MyTD_Conversation_Details details;
    on("A").onMain([&] { details = chats("A")->conversations().front().details; });
    conversationId = details.conversationId;
    EXPECT_EQ(servedSize(world_.world(), details.image_url), std::make_pair(800, 800));
    EXPECT_EQ(servedSize(world_.world(), details.thumbnail_url), std::make_pair(200, 200));
    on("A").onMain([&] {
        auto row = std::dynamic_pointer_cast<MyChatsTableViewCell>(
            chats("A")->tableView()->cellForRow({MyChatsViewController::Conversations, 0}));
        ASSERT_TRUE(row && row->imageThread()->image());
        EXPECT_EQ(row->imageThread()->image()->width(), 200) << "the group's own thumbnail, not the placeholder";
    });
    SnapshotFolder().snapshot(on("A"), "chats-tab-created-group.png");

    // B's open tab shows the invitation with A's name.
    ASSERT_EQ(listed("B"), std::vector<std::string>{"invitation: " + conversationId});
    on("B").onMain([&] {
        auto table = chats("B")->tableView();
        EXPECT_EQ(chats("B")->titleForHeader(*table, MyChatsViewController::Invitations),
                  localizedString("strlocChat_Invitation_Title"));
    });
    auto invitation = invitationRow("B", 0);
    ASSERT_TRUE(invitation);
    on("B").onMain([&] {
        EXPECT_EQ(invitation->titleLabel()->text(), "Team");
        EXPECT_EQ(invitation->messageLabel()->text(), MyChatInvitationTableViewCell::invitedByText("Anna Alberti"));
    });
    SnapshotFolder().snapshot(on("B"), "chats-tab-invitation.png");

    answerInvitation("B", "strlocChat_Invitation_Accept");
    EXPECT_EQ(listed("B"), std::vector<std::string>{"Team"});
    ASSERT_EQ(listed("C").size(), 1u);
    answerInvitation("C", "strlocChat_Invitation_Reject");
    EXPECT_TRUE(listed("C").empty());

    // A writes in the group: B's row names A as the sender, the date turns green and the pill counts it.
    ASSERT_TRUE(on("A").tapRow(chats("A")->tableView(), {MyChatsViewController::Conversations, 0}));
    world_.advance(1000);
    ASSERT_TRUE(on("A").type("inputTextView", "Kick-off at nine"));
    ASSERT_TRUE(on("A").tap("sendButton"));
    world_.advance(1000);
    const Row row = conversationRow("B", 0);
    EXPECT_EQ(row.title, "Team");
    EXPECT_EQ(row.sender, "Anna Alberti:");
    EXPECT_EQ(row.preview, "Kick-off at nine");
    EXPECT_FALSE(row.date.empty());
    EXPECT_EQ(row.dateColour, MyUtils::colorFromHexString(MyChatsTableViewCell::kUnreadDateColor));
    EXPECT_EQ(row.pill, "1");
    on("B").onMain([&] {
        EXPECT_EQ(tabBar("B")->viewControllers()[MyAppTabBarController::kTabChats]->tabBarItem().badgeValue(),
                  std::optional<std::string>("1"));
    });
    SnapshotFolder().snapshot(on("B"), "chats-tab-unread-group.png");

    // B reads it: back on the tab the pill is gone.
    ASSERT_TRUE(on("B").tapRow(chats("B")->tableView(), {MyChatsViewController::Conversations, 0}));
    world_.advance(1000);
    ASSERT_TRUE(on("B").tap("backButton"));
    world_.advance(1000);
    const Row read = conversationRow("B", 0);
    EXPECT_EQ(read.pill, "");
    EXPECT_EQ(read.dateColour, MyUtils::colorFromHexString(MyChatsTableViewCell::kReadDateColor));
}

}  // namespace
}  // namespace tandivo::test
