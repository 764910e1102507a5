// The group information screen reached from a group conversation's title: the owner's labels, rename,
// member list and photo change (kept only once stored), and a member's read-only view.
#include <gtest/gtest.h>

#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine_ui/ChatChangeGroupNameVC.h"
#include "chat_engine_ui/ChatGroupInfoVC.h"
#include "chat_engine_ui/ChatGroupMembersVC.h"
#include "chat_engine_ui/ChatProgressHUD.h"
#include "chat_engine_ui/ChatShowImage.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/text_field.h"
#include "tests/support/chat_ui_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// Opens the information screen of one group on A's or B's device by way of its conversation, then
// compares the labels, sheets and photo with what the server, the storage and the image cache
// hold. SetUp creates the group, and every test works on that one id. The members conversation and
// info are shared by both devices: each openInfo replaces them, so later checks concern the device
// opened last.
class ChatGroupInfoVCTest : public ChatUiFixture {
protected:
    std::string team;
    std::shared_ptr<ChatMessagesVC> conversation;
    std::shared_ptr<ChatGroupInfoVC> info;

    void SetUp() override {
        ChatUiFixture::SetUp();
        robot.advance(ChatContactsSynchronizer::kQuietMs);
        // Keeps the group's id, not its name: the server path, the storage path and the thumbnail
        // address are all built from it.
        team = createTeam();
    }
    // The group's conversation on device, its title tapped.
    void openInfo(platform::Device& device, tandivo::test::UiRobot& on) {
        // The device must already know the group. A failed ASSERT returns only from this helper,
        // and if that happens before info is assigned, the screen of an earlier call stays in
        // place.
        auto group = groupOn(device, team);
        ASSERT_TRUE(group);
        conversation = openConversation(device, [&](ChatMessagesVC& opened) { opened.group = *group; });
        ASSERT_TRUE(on.tap("usernameButton"));
        info = std::dynamic_pointer_cast<ChatGroupInfoVC>(conversation->navigationController()->topViewController());
        ASSERT_TRUE(info);
    }
    std::vector<std::string> sheetTitles(tandivo::test::UiRobot& on) {
        std::vector<std::string> titles;
        if (auto shown = on.alert()) {
            for (const auto& action : shown->actions()) titles.push_back(action.title);
        }
        return titles;
    }
    // Works on A's robot only, so A's information screen must be the one in front and its sheet
    // must offer the library.
    void pickPhoto() {
        ASSERT_TRUE(robot.tap("profilePhotoImageView"));
        ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
        ASSERT_TRUE(robot.pickImage(platform::media::Image(600, 600, platform::media::Rgba{40, 160, 90, 255})));
    }
    // The lookup runs on the given device's main thread, so the caches of A and B can be asked
    // separately. False covers a missing thumbnail address as well as an image that is not cached.
    // The flag is captured by reference and read after the block has run.
    bool thumbnailCached(platform::Device& device) {
        bool cached = false;
        onMain(device, [&] {
            const auto thumb = ChatManager::profileThumbImageURLOf(team);
            cached = thumb && ChatManager::getInstance()->imageCache->getCachedImage(ChatDiskImageCache::urlAsKey(*thumb));
        });
        return cached;
    }
};

TEST_F(ChatGroupInfoVCTest, TheOwnerSeesTheGroupRenamesItAndReachesTheMembers) {
    openInfo(a, robot);
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Name), "Team");
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Id), "Id: " + team);
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Members), "Ada, Bruno, Carla");
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::CreatedBy), "Creato da Ada Ason");
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Admin), "Ada Ason");
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix and leaves the date free.
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::CreatedOn).rfind("Creato il ", 0), 0u);
    EXPECT_FALSE(info->currentProfilePhoto()) << "the placeholder while the group has no photo";
    robot.picture("chat-group-info");

    ASSERT_TRUE(robot.tapRow(info->tableView(), {0, ChatGroupInfoVC::Name}));
    // The rename form comes inside its own navigation controller, so it has to be taken from the
    // top of the presented one.
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(info->navigationController()->presentedViewController());
    ASSERT_TRUE(navigation);
    auto form = std::dynamic_pointer_cast<ChatChangeGroupNameVC>(navigation->topViewController());
    ASSERT_TRUE(form);
    // The field opens with the current name, and four deletions empty it of "Team". The padded "
    // New " typed next must be saved as "New".
    ASSERT_TRUE(robot.deleteBackward("groupNameTextField", 4));
    ASSERT_TRUE(robot.type("groupNameTextField", "  New "));
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_FALSE(info->navigationController()->presentedViewController());
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Name), "New") << "shown on return";
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/name"), "New");

    ASSERT_TRUE(robot.tapRow(info->tableView(), {0, ChatGroupInfoVC::Members}));
    auto members = std::dynamic_pointer_cast<ChatGroupMembersVC>(conversation->navigationController()->topViewController());
    ASSERT_TRUE(members);
    // One row each for A, B and C: the owner is listed among the members.
    EXPECT_EQ(members->tableView()->numberOfRows(0), 3);
}

// The sheet is the owner's only; a member's upload reaching the engine anyway is refused by the storage.
TEST_F(ChatGroupInfoVCTest, AMembersPhotoUploadIsRefusedAndNothingChanges) {
    tandivo::test::UiRobot onB{world, b};
    openInfo(b, onB);
    // Capturing starts before the upload, since the refusal shows itself to this test as a log
    // line.
    platform::LogCapture log;
    // Called directly because the member's screen offers no sheet through which the robot could
    // start an upload.
    onMain(b, [&] { info->sendImage(platform::media::Image(300, 300, platform::media::Rgba{10, 10, 10, 255})); });
    // Lets the upload and its refusal finish. Without it the checks that nothing changed could
    // pass before anything had been tried.
    world.drain();
    EXPECT_TRUE(log.contains("Group photo upload failed"));
    EXPECT_FALSE(world.world().shared<platform::cloud::StorageServer>().metadata("profiles/" + team + "/photo.jpg", "").ok());
    EXPECT_FALSE(info->currentProfilePhoto());
    EXPECT_FALSE(thumbnailCached(b));
}

TEST_F(ChatGroupInfoVCTest, MemberIdsShowUntilTheContactsAreRead) {
    auto group = groupOn(a, team);
    ASSERT_TRUE(group);
    // Creating the screen, showing it and reading the labels share one block on the main thread,
    // so the first reading happens before the contacts arrive. Split into several blocks, the
    // names could already have replaced the ids.
    onMain([&] {
        info = std::dynamic_pointer_cast<ChatGroupInfoVC>(ChatStoryboard::catalog()->instantiate(ChatStoryboard::kGroupInfoScene));
        // Set before the screen becomes visible, since its labels are built from the group.
        info->group = *group;
        platform::ui::Application::current().mainWindow()->setRootViewController(
            platform::ui::ViewController::create<platform::ui::NavigationController>(info));
        EXPECT_EQ(info->labelText(ChatGroupInfoVC::Members), "A, B, C");
        EXPECT_EQ(info->labelText(ChatGroupInfoVC::CreatedBy), "Creato da A");
    });
    // Lets the pending contact reads finish, after which the same labels must change from ids to
    // names without reopening the screen.
    robot.drain();
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::Members), "Ada, Bruno, Carla");
    EXPECT_EQ(info->labelText(ChatGroupInfoVC::CreatedBy), "Creato da Ada Ason");
}

TEST_F(ChatGroupInfoVCTest, TheOwnersNewPhotoShowsOnceStoredAndAMemberOnlyViewsIt) {
    tandivo::test::UiRobot onB{world, b};
    // The member goes first, while the group still has no photo. After A's upload the same tap has
    // a photo to show, so this order cannot be swapped.
    openInfo(b, onB);
    ASSERT_TRUE(onB.tap("profilePhotoImageView"));
    EXPECT_FALSE(info->navigationController()->presentedViewController()) << "a member's tap without a photo does nothing";
    ASSERT_TRUE(onB.tapRow(info->tableView(), {0, ChatGroupInfoVC::Name}));
    EXPECT_FALSE(info->navigationController()->presentedViewController()) << "a member's name row does nothing";

    openInfo(a, robot);
    ASSERT_TRUE(robot.tap("profilePhotoImageView"));
    EXPECT_EQ(sheetTitles(robot), (std::vector<std::string>{"Foto", "Foto dalla libreria", "Annulla"}));
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));
    pickPhoto();
    // The progress display must be gone once the upload ends, here after success and in the last
    // test after a refusal.
    onMain([&] { EXPECT_FALSE(ChatProgressHUD::isVisible()); });
    EXPECT_TRUE(world.world().shared<platform::cloud::StorageServer>().metadata("profiles/" + team + "/photo.jpg", "").ok());
    EXPECT_TRUE(info->currentProfilePhoto());
    EXPECT_TRUE(thumbnailCached(a)) << "other screens show the new photo at once";
    ASSERT_TRUE(robot.tap("profilePhotoImageView"));
    // This entry was not among the three titles before the upload: it appears only now that there
    // is a photo to show.
    EXPECT_EQ(sheetTitles(robot).front(), "Mostra la foto");
    ASSERT_TRUE(robot.tapAlertButton("Mostra la foto"));
    auto shown = std::dynamic_pointer_cast<ChatShowImage>(info->navigationController()->presentedViewController());
    ASSERT_TRUE(shown && shown->image);

    // Opens a new screen on B and points info at it, so the photo checked next is B's and not the
    // one A picked.
    openInfo(b, onB);
    EXPECT_TRUE(info->currentProfilePhoto()) << "downloaded for the member";
    ASSERT_TRUE(onB.tap("profilePhotoImageView"));
    EXPECT_FALSE(onB.alert()) << "a member never sees the change sheet";
    EXPECT_TRUE(std::dynamic_pointer_cast<ChatShowImage>(info->navigationController()->presentedViewController()));
}

TEST_F(ChatGroupInfoVCTest, ARefusedPhotoUploadKeepsTheOldPhotoAndCachesNothing) {
    // Only writes are denied, so the screen can still read while the owner's own upload is
    // refused.
    ASSERT_FALSE(world.world().shared<platform::cloud::StorageServer>().setRules(
        nlohmann::json{{"rules", {{"profiles", {{"$id", {{".read", "true"}, {".write", "false"}}}}}}}}));
    openInfo(a, robot);
    platform::LogCapture log;
    pickPhoto();
    EXPECT_TRUE(log.contains("Group photo upload failed"));
    onMain([&] { EXPECT_FALSE(ChatProgressHUD::isVisible()); });
    // The group never had a photo, so keeping the old state means that the placeholder is still
    // there and the picked image was not shown early.
    EXPECT_FALSE(info->currentProfilePhoto());
    EXPECT_FALSE(thumbnailCached(a));
}

}  // namespace
}  // namespace tandivo::chat::test
