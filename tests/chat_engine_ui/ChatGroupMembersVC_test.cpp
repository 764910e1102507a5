// A group's member list on the owner's Device (administrator mark, removal after confirmation, adding
// through the contact picker up to a full group, refusals told) and on a member's (no add, no removal).
#include <gtest/gtest.h>

#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine_ui/ChatGroupMembersVC.h"
#include "platform/cloud/database/server.h"
#include "chat_engine_ui/ChatSelectUserLocalVC.h"
#include "chat_engine_ui/ChatUserCell.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "tests/support/chat_ui_fixture.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// Opens a group's member list on one Device and plays it through a robot, which taps, types and
// reads the alerts that come up. The tests check the visible rows, the alerts and the server's
// members value, so a screen that changes while the cloud does not is caught as well. openOn has
// to run before rows is used, because it creates the screen that rows reads.
class ChatGroupMembersVCTest : public ChatUiFixture {
protected:
    std::string team;
    std::shared_ptr<ChatGroupMembersVC> screen;

    // The base SetUp goes first, since the robot and createTeam come from it. The synchronizer's
    // quiet time then passes before the team is made, so contact work waiting for that pause is
    // already over when a test starts.
    void SetUp() override {
        ChatUiFixture::SetUp();
        robot.advance(ChatContactsSynchronizer::kQuietMs);
        team = createTeam();
    }
    // Returns void because gtest's ASSERT macros can only be used in a function that returns
    // nothing.
    void openOn(platform::Device& device) {
        auto group = groupOn(device, team);
        ASSERT_TRUE(group);
        // The screen is created inside the completion block and is handed the completed group, not
        // the one groupOn returned. Until that block has run, screen is still null.
        onMain(device, [&] {
            group->completeGroupMembersMetadataWithCompletionBlock([this](const ChatGroup& completed) {
                screen = platform::ui::ViewController::create<ChatGroupMembersVC>();
                screen->group = completed;
                platform::ui::Application::current().mainWindow()->setRootViewController(
                    platform::ui::ViewController::create<platform::ui::NavigationController>(screen));
            });
        });
        // Lets the completion block run, so that callers find screen set as soon as openOn
        // returns.
        world.drain();
    }
    // Takes the robot as a parameter because the screen may stand on B's Device, where the
    // fixture's own robot does not act.
    std::vector<std::string> rows(tandivo::test::UiRobot& on) {
        std::vector<std::string> names;
        for (int row = 0; row < screen->tableView()->numberOfRows(0); ++row) {
            auto cell = on.shownCell(screen->tableView(), {0, row});
            // A row without a cell gives an empty text instead of being skipped, so names keep
            // their positions and a missing cell shows up in the comparison.
            names.push_back(cell ? cell->textLabel()->text() : "");
        }
        return names;
    }
    // The contact picker, opened by the add button.
    std::shared_ptr<ChatSelectUserLocalVC> openPicker() {
        // Gives null when the button cannot be tapped, when the top screen is no navigation
        // controller or when that controller shows another screen; the callers assert on the
        // result.
        if (!robot.tap("addMemberButton")) return nullptr;
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(robot.topScreen());
        return navigation ? std::dynamic_pointer_cast<ChatSelectUserLocalVC>(navigation->topViewController()) : nullptr;
    }
    // Opens the picker with the add button, searches for first and picks the one contact found.
    void addThroughPicker(const std::string& first, const std::string& fullname) {
        auto picker = openPicker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(robot.type("contactSearchBar", first));
        // With exactly one row left by the search, row 0 can only be the contact looked for; the
        // full name is compared as well before the row is tapped.
        ASSERT_EQ(picker->tableView()->numberOfRows(0), 1);
        auto cell = std::dynamic_pointer_cast<ChatUserCell>(robot.shownCell(picker->tableView(), {0, 0}));
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->fullnameLabel->text(), fullname);
        ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    }
    // Keeps the order of the actions. Without an alert the list is empty, so comparing it with
    // expected titles also proves that an alert is up.
    std::vector<std::string> alertTitles(tandivo::test::UiRobot& on) {
        std::vector<std::string> titles;
        if (auto shown = on.alert()) {
            for (const auto& action : shown->actions()) titles.push_back(action.title);
        }
        return titles;
    }
};

TEST_F(ChatGroupMembersVCTest, TheOwnerRemovesAMemberAfterConfirmingAndAddsOneThroughThePicker) {
    openOn(a);
    EXPECT_EQ(rows(robot), (std::vector<std::string>{"Ada Ason (amministratore)", "Bruno Bson", "Carla Cson"}));
    robot.picture("chat-group-members");
    // The tap itself must succeed: the owner's row can be touched, it just brings up nothing.
    ASSERT_TRUE(robot.tapRow(screen->tableView(), {0, 0}));
    EXPECT_FALSE(robot.alert()) << "the owner's row opens no menu";

    // Row 2 is Carla, uid C. Removal takes two answers, first the entry in the menu and then the
    // button of the confirmation.
    ASSERT_TRUE(robot.tapRow(screen->tableView(), {0, 2}));
    EXPECT_EQ(alertTitles(robot), (std::vector<std::string>{"Rimuovi dal gruppo", "Annulla"}));
    ASSERT_TRUE(robot.tapAlertButton("Rimuovi dal gruppo"));
    ASSERT_TRUE(robot.tapAlertButton("Rimuovi"));
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/members"), (nlohmann::json{{"A", 1}, {"B", 1}}));
    EXPECT_EQ(rows(robot), (std::vector<std::string>{"Ada Ason (amministratore)", "Bruno Bson"}));

    auto picker = openPicker();
    ASSERT_TRUE(picker);
    // Row 2 of the unsearched picker is C again, as the server's members show right after the tap.
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 2}));
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/members"), (nlohmann::json{{"A", 1}, {"B", 1}, {"C", 1}}));
    EXPECT_EQ(rows(robot).size(), 3u);
}

TEST_F(ChatGroupMembersVCTest, AMemberWhoIsNotTheOwnerCannotAddOrRemove) {
    // B needs a robot of its own; the fixture's robot works on A's Device.
    tandivo::test::UiRobot onB{world, b};
    openOn(b);
    // tapProblem gives the reason a tap is impossible, so an empty text would mean that B can use
    // the button.
    EXPECT_NE(onB.tapProblem("addMemberButton"), "");
    ASSERT_TRUE(onB.tapRow(screen->tableView(), {0, 2}));
    EXPECT_EQ(alertTitles(onB), (std::vector<std::string>{"Annulla"}));
    ASSERT_TRUE(onB.tapAlertButton("Annulla"));
    platform::LogCapture log;
    // Calls the removal directly, past the menu that does not offer it, to show that hiding the
    // entry is not the only thing that stops B. The log capture is already in place by then.
    onMain(b, [&] { screen->removeMember("C"); });
    world.drain();
    EXPECT_TRUE(log.contains("Member C not removed"));
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/members"), (nlohmann::json{{"A", 1}, {"B", 1}, {"C", 1}}));
}

TEST_F(ChatGroupMembersVCTest, AnAdditionTheCloudRefusesIsToldToTheOwner) {
    // The screen opens while A still owns the group, so it goes on offering the add button after
    // the owner changes on the server.
    openOn(a);
    // The cloud's copy of the group changed under the screen: A no longer owns it.
    ASSERT_FALSE(world.world().shared<platform::cloud::DatabaseServer>().setValue("apps/chat/groups/" + team + "/owner", "B"));
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Impossibile aggiungere il membro");
    EXPECT_EQ(alert->message(), "Il server non ha accettato la richiesta. Riprova più tardi.");
}

// Walks over the limit from both sides: 99 members plus D makes 100 and is accepted, 100 plus E
// would make 101 and is refused. The alert then names the limit, unlike the general refusal in the
// test before.
TEST_F(ChatGroupMembersVCTest, TheHundredthMemberJoinsAndTheOwnerIsToldWhyTheHundredAndFirstDoesNot) {
    // A's own client fills the group to 99 (the owner and B and C among them); every member, D and E are
    // contacts.
    nlohmann::json members = {{"A", 1}, {"B", 1}, {"C", 1}};
    nlohmann::json contacts = nlohmann::json::object();
    // Builds the last name from the uid, so D becomes "Dario Dson". The 96 fillers share the first
    // name "Socio", which keeps searches for "Dario" and "Elena" down to one row.
    const auto contact = [&](const std::string& uid, const std::string& first) {
        contacts[uid] = {{"uid", uid}, {"firstname", first}, {"lastname", uid + "son"}, {"email", uid + "@example.test"},
                         {"imageurl", ""}, {"timestamp", 2}};
    };
    // Three members are there already, and 3 + 96 = 99 leaves exactly one place free.
    for (int i = 1; i <= 96; ++i) {
        const std::string uid = "member" + std::to_string(i);
        members[uid] = 1;
        contact(uid, "Socio");
    }
    contact("D", "Dario");
    contact("E", "Elena");
    // The call's result is false when the write succeeded, hence ASSERT_FALSE.
    ASSERT_FALSE(world.world().shared<platform::cloud::DatabaseServer>().update("apps/chat/contacts", contacts));
    tandivo::test::CloudPeer owner{world, "A"};
    ASSERT_FALSE(owner.write("apps/chat/groups/" + team + "/members", members));
    // Gives A's Device the quiet time it needs to take in the new contacts; the picker searches
    // them later.
    robot.advance(ChatContactsSynchronizer::kQuietMs);
    openOn(a);
    ASSERT_EQ(screen->tableView()->numberOfRows(0), 99);

    addThroughPicker("Dario", "Dario Dson");
    EXPECT_FALSE(robot.alert());
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/members").size(), 100u);
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/members/D"), 1);
    // The same screen goes from 99 to 100 rows without being opened again.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 100);

    addThroughPicker("Elena", "Elena Eson");
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Impossibile aggiungere il membro");
    EXPECT_EQ(alert->message(), "Un gruppo può avere al massimo 100 membri, amministratore compreso.");
    robot.picture("chat-group-members-full");
    ASSERT_TRUE(robot.tapAlertButton("OK"));
    EXPECT_FALSE(serverValue("apps/chat/groups/" + team + "/members").contains("E"));
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 100);
}

}  // namespace
}  // namespace tandivo::chat::test
