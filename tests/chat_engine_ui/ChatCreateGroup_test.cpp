// Creating a group from A's list: the name step (next only for a name that is not blank, the photo sheet),
// the member step (search without A, checkmarks, removing), the creation with its overlay, the photo at
// its storage path and the list opening the group; a refused creation keeps the flow with its alert.
#include <gtest/gtest.h>

#include <mutex>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine_ui/ChatCreateGroupVC.h"
#include "chat_engine_ui/ChatSelectGroupMembersLocal.h"
#include "platform/cloud/storage/change.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/format.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/support/chat_list_fixture.h"
#include "tests/support/json.h"
#include "tests/support/ui/text_shown.h"

namespace tandivo::chat::test {
namespace {

using tandivo::test::textCutProblem;

// Drives the creation flow through the robot on A's device, from the list to the name step, the
// member step and the create button. Each test taps newGroupButton before it uses flow() or
// toMembers(), since both work on whatever the tab controller presents at that moment. Outcomes
// are then checked from outside the flow: the server tree, the image cache or the storage paths,
// and the conversation opened behind it.
class ChatCreateGroupTest : public ChatListFixture {
protected:
    void SetUp() override {
        ChatListFixture::SetUp();
        // The clock passes the synchronizer's quiet period before the list is shown, so that wait
        // is over before any member search.
        robot.advance(ChatContactsSynchronizer::kQuietMs);
        showListInTabs(a);
    }
    // Looks the controller up afresh on each call. The result is null once nothing is presented,
    // so a caller that dereferences it needs the flow still open.
    std::shared_ptr<platform::ui::NavigationController> flow() {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(tabs->presentedViewController());
    }
    // Judged from the text the robot gives for why a tap would fail. Only a text containing
    // "disabled" counts, so a button with another problem still reads as enabled here.
    bool enabled(const std::string& identifier) { return robot.tapProblem(identifier).find("disabled") == std::string::npos; }
    // Titles come in the order of the sheet's actions. Without a sheet the result is empty, so
    // front() may only be used after a tap that opened one.
    std::vector<std::string> sheetTitles() {
        std::vector<std::string> titles;
        if (auto sheet = robot.alert()) {
            for (const auto& action : sheet->actions()) titles.push_back(action.title);
        }
        return titles;
    }
    // The checks are EXPECT because gtest's ASSERT macros need a function that returns void. A
    // failed step therefore does not stop the helper, and callers should check the returned
    // pointer.
    std::shared_ptr<ChatSelectGroupMembersLocal> toMembers(const std::string& name) {
        EXPECT_TRUE(robot.type("groupNameTextField", name));
        EXPECT_TRUE(robot.tap("nextButton"));
        return std::dynamic_pointer_cast<ChatSelectGroupMembersLocal>(flow()->topViewController());
    }
    // The photo's top edge, above the label laid over its middle.
    bool tapPhoto() { return robot.tapAt(robot.find("groupImageView"), {48, 8}); }
    // The row counts within the search's results, not within all contacts. A failed ASSERT leaves
    // only this helper and the test runs on, so the tests look at the member count or the create
    // button afterwards.
    void choose(const std::shared_ptr<ChatSelectGroupMembersLocal>& members, const std::string& search, int row) {
        ASSERT_TRUE(robot.type("memberSearchBar", search));
        ASSERT_TRUE(robot.tapRow(members->tableView(), {0, row}));
    }
};

TEST_F(ChatCreateGroupTest, AMemberCreatesANamedGroupWithAPhotoAndTheListOpensIt) {
    std::vector<std::string> stored;
    // Guards the list of paths, which the storage callback fills while the test body is busy with
    // the flow.
    std::mutex mutex;
    auto watching = world.world().shared<platform::cloud::StorageServer>().observeFiles("", [&](const platform::cloud::StorageChange& change) {
        std::lock_guard lock(mutex);
        stored.push_back(change.metadata.path);
    });
    ASSERT_TRUE(robot.tap("newGroupButton"));
    ASSERT_TRUE(flow());
    ASSERT_TRUE(robot.type("groupNameTextField", "   "));
    EXPECT_FALSE(enabled("nextButton")) << "a name of spaces";
    robot.picture("chat-create-group-name");
    onMain([&] {
        auto addPhoto = std::dynamic_pointer_cast<platform::ui::Label>(robot.find("addPhotoLabel"));
        ASSERT_TRUE(addPhoto);
        // Compared with an empty text rather than tested as a bool, so that a failure prints what
        // is cut.
        EXPECT_EQ(textCutProblem(*addPhoto, *robot.find("groupImageView")), "");
    });
    // Takes back exactly the three spaces typed above, leaving the field empty for the real name.
    ASSERT_TRUE(robot.deleteBackward("groupNameTextField", 3));

    ASSERT_TRUE(tapPhoto());
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"Foto", "Foto dalla libreria", "Annulla"}));
    EXPECT_EQ(robot.alert()->message(), "Cambia la foto del profilo");
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    ASSERT_TRUE(robot.pickImage(platform::media::Image(800, 600, platform::media::Rgba{30, 120, 200, 255})));
    ASSERT_TRUE(tapPhoto());
    // With a photo chosen the sheet leads with its removal. Cancelling keeps the photo, which the
    // upload check further down depends on.
    EXPECT_EQ(sheetTitles().front(), "Rimuovi la foto");
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));

    // The outer spaces are deliberate: " Team " must reach the member step, and later the server,
    // as "Team".
    auto members = toMembers(" Team ");
    ASSERT_TRUE(members);
    // The title wraps in the room the bar's buttons leave, clear of each of them.
    onMain([&] {
        auto bar = flow()->navigationBar();
        // Frames are only current after a layout pass, and the comparisons below read them.
        bar->layoutIfNeeded();
        auto title = std::dynamic_pointer_cast<platform::ui::Label>(bar->titleView());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "Aggiungi membri");
        EXPECT_EQ(textCutProblem(*title, *bar), "");
        for (const auto& item : bar->subviews()) {
            // The title is itself one of the bar's subviews and would always intersect its own
            // frame.
            if (item == title) continue;
            EXPECT_FALSE(item->frame().intersects(title->frame())) << item->identifier();
        }
    });
    EXPECT_EQ(members->groupName, "Team");
    EXPECT_FALSE(enabled("createButton"));
    choose(members, "son", 0);
    // Searched again after B was chosen, so the results are checked with one of them already a
    // member: B stays listed beside C.
    ASSERT_TRUE(robot.type("memberSearchBar", "son"));
    onMain([&] {
        ASSERT_TRUE(members->users());
        std::vector<std::string> found;
        for (const auto& user : *members->users()) found.push_back(user.userId.value_or(""));
        EXPECT_EQ(found, (std::vector<std::string>{"B", "C"})) << "never A";
    });
    auto chosen = robot.shownCell(members->tableView(), {0, 0});
    EXPECT_EQ(chosen->accessoryType(), platform::ui::AccessoryType::Checkmark);
    // A chosen person's row takes no touches, so the same person cannot be picked twice from the
    // results.
    EXPECT_FALSE(chosen->userInteractionEnabled());
    robot.picture("chat-create-group-search");
    // Row 1 is C, after B in row 0. With the creator that makes the three members expected on the
    // server.
    ASSERT_TRUE(robot.tapRow(members->tableView(), {0, 1}));
    choose(members, "dar", 0);
    EXPECT_EQ(members->members().size(), 2u) << "a search that found nobody leaves the members, and a tap on one adds nothing";
    EXPECT_TRUE(enabled("createButton"));
    robot.picture("chat-create-group-members");

    ASSERT_TRUE(robot.tap("createButton"));
    const auto created = serverValue("apps/chat/groups");
    // The id is generated and unknown to the test, so it is read from the only entry. The size
    // must be asserted first, because begin() of an empty value has no key to give.
    ASSERT_EQ(created.size(), 1u);
    const auto& group = created.begin().value();
    const std::string id = created.begin().key();
    EXPECT_EQ(group["owner"], "A");
    EXPECT_EQ(group["name"], "Team");
    // A was never picked, yet belongs to the group as its creator. The nested pairs build a JSON
    // object, one key per member with the value 1.
    EXPECT_EQ(group["members"], (nlohmann::json{{"A", 1}, {"B", 1}, {"C", 1}}));
    {
        std::lock_guard lock(mutex);
        // The path contains the new id, which is why all paths were collected from the start and
        // are searched only now.
        EXPECT_NE(std::find(stored.begin(), stored.end(), "profiles/" + id + "/photo.jpg"), stored.end());
    }
    EXPECT_FALSE(tabs->presentedViewController());
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(screen && screen->group);
    EXPECT_EQ(screen->group->groupId, id);
}

TEST_F(ChatCreateGroupTest, ARemovedMemberLeavesAndTheCreateButtonFollows) {
    ASSERT_TRUE(robot.tap("newGroupButton"));
    auto members = toMembers("Pair");
    choose(members, "bruno", 0);
    EXPECT_TRUE(enabled("createButton"));
    ASSERT_TRUE(robot.tap("removeMemberButton"));
    EXPECT_TRUE(members->members().empty());
    EXPECT_FALSE(enabled("createButton"));
    // Looks at the table's latest update and not just at the emptied list: the removal must reach
    // the table as a deleted row.
    EXPECT_EQ(members->tableView()->rowUpdates().back().kind, platform::ui::RowUpdate::Kind::Delete);
}

TEST_F(ChatCreateGroupTest, ARefusedCreationShowsTheAlertKeepsTheFlowAndASecondPressDrawsANewId) {
    ASSERT_TRUE(robot.tap("newGroupButton"));
    // A stored contact whose id cannot be a member key: the engine refuses the group.
    onMain([&] {
        ChatUser odd("odd.id", "Oddone Rossi");
        odd.firstname = "Oddone";
        odd.lastname = "Rossi";
        // Written straight into the local contacts before the member step opens, so the search
        // finds this person without any synchronizing.
        ChatContactsDB::getSharedInstance().insertContact(odd);
    });
    auto members = toMembers("Refused");
    choose(members, "oddone", 0);
    ASSERT_TRUE(robot.tap("createButton"));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Impossibile creare il gruppo");
    EXPECT_EQ(alert->message(), "Il server non ha accettato la richiesta. Riprova più tardi.");
    robot.picture("chat-create-group-refused");
    ASSERT_TRUE(robot.tapAlertButton("OK"));
    EXPECT_TRUE(flow()) << "the flow stays open";
    // The choice survives the refusal, so the second press below needs no new search.
    EXPECT_EQ(members->members().size(), 1u);
    ASSERT_TRUE(robot.tap("createButton"));
    ASSERT_TRUE(robot.tapAlertButton("OK"));
    int failedRows = 0;
    onMain([&] {
        // The comparison adds 1 for each row whose status is 0 and nothing for the others.
        for (const auto& row : ChatManager::getInstance()->getAndStartConversationsHandler()->conversations()) failedRows += row.status == 0;
    });
    EXPECT_EQ(failedRows, 2) << "each press drew its own id and left its failed row";
}

TEST_F(ChatCreateGroupTest, AGroupOfMoreThanAHundredSaysSoAndWritesNothing) {
    ASSERT_TRUE(robot.tap("newGroupButton"));
    auto members = toMembers("Crowd");
    // 99 chosen and the creator make a full group; the hundredth chosen is one too many.
    onMain([&] {
        // Members are added directly instead of through a hundred searches. The ids run from
        // member1 to member100, all different, and with A the group would count 101.
        for (int i = 1; i <= 100; ++i) members->addGroupMember(ChatUser(platform::format("member%@", {i}), "Membro"));
    });
    ASSERT_TRUE(robot.tap("createButton"));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Impossibile creare il gruppo");
    EXPECT_EQ(alert->message(), "Un gruppo può avere al massimo 100 membri, amministratore compreso.");
    robot.picture("chat-create-group-too-many");
    ASSERT_TRUE(robot.tapAlertButton("OK"));
    // Null means that nothing at all exists under the groups path, so the refusal came before any
    // write.
    EXPECT_TRUE(serverValue("apps/chat/groups").is_null());
    EXPECT_EQ(members->members().size(), 100u) << "the choice stays, for the creator to trim";
}

// A photo the storage refuses: the flow still closes with the group, and no one sees a photo that exists
// nowhere (none is cached under the group's addresses); a Device without a camera is offered none.
TEST_F(ChatCreateGroupTest, ARefusedPhotoUploadClosesWithTheGroupAndCachesNothingAndNoCameraNoPhotoEntry) {
    // Reading stays allowed and only writing under a profile is denied, so the upload is the one
    // step that fails. The result is expected to be false when the rules are accepted.
    ASSERT_FALSE(world.world().shared<platform::cloud::StorageServer>().setRules(
        nlohmann::json{{"rules", {{"profiles", {{"$id", {{".read", "true"}, {".write", "false"}}}}}}}}));
    // Set before the sheet is opened, whose entries then lack the "Foto" seen in the first test.
    onMain([&] { platform::ui::Application::current().setCameraAvailable(false); });
    ASSERT_TRUE(robot.tap("newGroupButton"));
    ASSERT_TRUE(tapPhoto());
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"Foto dalla libreria", "Annulla"}));
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    ASSERT_TRUE(robot.pickImage(platform::media::Image(400, 400, platform::media::Rgba{200, 60, 60, 255})));
    auto members = toMembers("Crew");
    choose(members, "bruno", 0);
    ASSERT_TRUE(robot.tap("createButton"));
    EXPECT_FALSE(tabs->presentedViewController()) << "the flow closed with the group";
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(screen && screen->group);
    const std::string id = screen->group->groupId.value_or("");
    onMain([&] {
        const auto thumb = ChatManager::profileThumbImageURLOf(id);
        ASSERT_TRUE(thumb);
        // The key is derived from the address of the group's own thumbnail, so a hit would mean
        // that the refused photo was kept on this device.
        EXPECT_FALSE(ChatManager::getInstance()->imageCache->getCachedImage(ChatDiskImageCache::urlAsKey(*thumb)));
    });
}

}  // namespace
}  // namespace tandivo::chat::test
