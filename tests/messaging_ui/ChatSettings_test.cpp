// A group's settings as its administrator and its members see them: the sections by role, the members with
// their roles and menus, the change of administrator and the leave seen from every side, invitations, the
// mute switch, the group editor, a one-to-one conversation's settings, and the cloud refusing what a stale
// screen still offers.
#include <gtest/gtest.h>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "messaging_ui/MyChatSettingsModifyViewController.h"
#include "messaging_ui/MyChatSettingsUserTableViewCell.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_input.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MySearchSwitchTableViewCell.h"
#include "shell/TextEditorViewController.h"
#include "tests/messaging_ui/group_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using Section = MyChatSettingsViewController::Section;

// Plays a group chat's settings on the phones of A, B, C and D, each driven by its own robot,
// against one shared simulated cloud. A test builds the group with team(), reaches the screen by
// taps with openSettings(), then reads sections, member rows and action sheets through the helpers
// below. Screen state is read inside onMain on the phone it belongs to and copied out for the
// checks. The clock moves only when a test advances it, so a change made on one phone needs an
// advance before another is expected to show it.
class ChatSettingsTest : public GroupMembersTest {
protected:
    // "Team" of A with B and D active and C invited; answers its id.
    std::string team(const std::vector<std::string>& accepting = {"B", "D"},
                     const std::vector<std::string>& invited = {"B", "C", "D"}) {
        // Everyone in invited gets an invitation, but only those in accepting answer it, so the
        // difference stays pending. With the defaults that is C.
        createGroup("Team", invited);
        for (const std::string& member : accepting) answerInvitation(member, "strlocChat_Invitation_Accept");
        std::string conversationId;
        // The id is taken from the first row of A's list, so this holds only while the group is
        // A's newest conversation.
        on("A").onMain([&] { conversationId = chats("A")->conversations().front().details.conversationId; });
        return conversationId;
    }
    // The member opens the first conversation of the chats tab, then its settings from the header.
    std::shared_ptr<MyChatSettingsViewController> openSettings(const std::string& member) {
        // Going back to the root first lets a test call this again from any depth, as the role
        // test does for A after a settings screen is already open.
        auto& robot = on(member);
        robot.onMain([&] { tabBars_.at(member)->screens().myChatsNavigationController->popToRoot(false); });
        robot.drain();
        EXPECT_TRUE(robot.tapRow(chats(member)->tableView(), {MyChatsViewController::Conversations, 0}));
        // The clock has to move after the row tap so that the conversation screen is up before its
        // header button is looked for.
        world_.advance(500);
        EXPECT_TRUE(robot.tap("headerButtonDetails"));
        world_.advance(500);
        // The cast gives null when another screen is on top, so callers assert the result before
        // they use it.
        return topAs<MyChatSettingsViewController>(member);
    }
    std::vector<Section> sections(const std::string& member,
                                  const std::shared_ptr<MyChatSettingsViewController>& screen) {
        std::vector<Section> shown;
        on(member).onMain([&] { shown = screen->sections(); });
        return shown;
    }
    // The position depends on the role, since sections that do not apply are left out rather than
    // shown empty. In a group, Left is at 4 for a member and gives -1 for the administrator.
    int sectionOf(const std::string& member, const std::shared_ptr<MyChatSettingsViewController>& screen,
                  Section section) {
        const auto shown = sections(member, screen);
        const auto found = std::find(shown.begin(), shown.end(), section);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }
    // "name: role" of each member row, in order.
    std::vector<std::string> memberRows(const std::string& member,
                                        const std::shared_ptr<MyChatSettingsViewController>& screen) {
        std::vector<std::string> rows;
        // Only a group shows People. In a one-to-one conversation this would be -1, so memberRows
        // and menuOf are for groups.
        const int people = sectionOf(member, screen, Section::People);
        int count = 0;
        on(member).onMain([&] { count = screen->numberOfRows(*screen->tableView(), people); });
        bool administers = false;
        on(member).onMain([&] { administers = screen->administers(); });
        // For the administrator row 0 is the invite row, so the people begin at row 1; for a
        // member they begin at row 0.
        for (int row = administers ? 1 : 0; row < count; ++row) {
            auto cell = std::dynamic_pointer_cast<MyChatSettingsUserTableViewCell>(
                on(member).shownCell(screen->tableView(), {people, row}));
            // A row of another kind still takes a place in the list. Skipping it would shift the
            // names after it, and menuOf turns a name's position back into a table row.
            if (!cell) {
                rows.push_back("<no member row>");
                continue;
            }
            on(member).onMain([&] { rows.push_back(cell->profileName()->text() + ": " + cell->profileDescritpion()->text()); });
        }
        return rows;
    }
    // Taps the member row showing that name and answers the titles of the sheet it opens (closed again).
    std::vector<std::string> menuOf(const std::string& member, const std::shared_ptr<MyChatSettingsViewController>& screen,
                                    const std::string& name) {
        // Depends on the order memberRows gives, and reads the rows afresh on each call because
        // roles and members change during a test.
        const auto rows = memberRows(member, screen);
        bool administers = false;
        on(member).onMain([&] { administers = screen->administers(); });
        // The colon makes the whole name count: "Anna" would not match "Anna Alberti: ...". rfind
        // with position 0 tests the start of the text only.
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const std::string& row) { return row.rfind(name + ":", 0) == 0; });
        if (found == rows.end()) {
            ADD_FAILURE() << name << " is not listed";
            return {};
        }
        // Undoes the offset memberRows applied. For the administrator, the second person listed is
        // at position 1 and therefore at table row 2.
        const int row = static_cast<int>(found - rows.begin()) + (administers ? 1 : 0);
        EXPECT_TRUE(on(member).tapRow(screen->tableView(), {sectionOf(member, screen, Section::People), row}));
        std::vector<std::string> titles;
        // Reading the titles presses no button, so the sheet is still up on return. Callers answer
        // it with tapAlertButton, either with cancel or with the action under test.
        auto sheet = on(member).alert();
        // An empty answer means no sheet opened, which differs from a sheet that offers cancel
        // alone.
        if (!sheet) return titles;
        on(member).onMain([&] {
            for (const auto& action : sheet->actions()) titles.push_back(action.title);
        });
        return titles;
    }
    static std::string role(const char* key) { return localizedString(key); }
};

// One group holds each role at once: A administers, B and D are active, C is pending. C's sheet
// offers cancel alone while B's adds the change of administrator, so the offer follows the status
// of the person tapped.
TEST_F(ChatSettingsTest, TheAdministratorSeesTheInviteRowAndTheRolesAndMayHandTheRoleOnlyToActiveMembers) {
    team();
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    // There is no Left section here: the administrator has to hand the role over before leaving is
    // offered.
    EXPECT_EQ(sections("A", settings),
              (std::vector<Section>{Section::ImageAndName, Section::Media, Section::People, Section::Mute}));
    // People is the third section, index 2, and its first row is the invitation row rather than a
    // person.
    auto invite = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(
        on("A").shownCell(settings->tableView(), {2, 0}));
    ASSERT_TRUE(invite);
    on("A").onMain([&] { EXPECT_EQ(invite->myLabel()->text(), localizedString("strlocChatSettings_People_Action")); });
    // Each header says what its section holds, never the text of the row under it.
    on("A").onMain([&] {
        auto& table = *settings->tableView();
        std::vector<std::string> headers;
        for (int section = 0; section < table.numberOfSections(); ++section) {
            headers.push_back(settings->titleForHeader(table, section).value_or(""));
        }
        // These are literal Italian texts, so this check also depends on the language the strings
        // resolve to; the other checks look their texts up by key.
        EXPECT_EQ(headers, (std::vector<std::string>{"Immagine e nome", "Contenuti condivisi", "Partecipanti", "Notifiche"}));
    });
    const std::string admin = role("strlocChatSettings_UserStatus_Admin");
    const std::string member = role("strlocChatSettings_UserStatus_Member");
    const std::string pending = role("strlocChatSettings_UserStatus_Pending");
    auto rows = memberRows("A", settings);
    // Sorting keeps the check on names and roles, whatever order the screen lists the people in.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Anna Alberti: " + admin, "Bruno Zanorth: " + member,
                                              "Carla Northam: " + pending, "Dario de Luca: " + member}));
    stack->snapshot("chat-settings-admin.png");

    const std::string cancel = localizedString("strlocAlertButtonCancel");
    EXPECT_EQ(menuOf("A", settings, "Carla Northam"), std::vector<std::string>{cancel}) << "a pending member";
    // The sheet has to be answered before the next row is tapped.
    ASSERT_TRUE(on("A").tapAlertButton(cancel));
    EXPECT_EQ(menuOf("A", settings, "Bruno Zanorth"),
              (std::vector<std::string>{cancel, localizedString("strlocChatSettings_Change_Admin")}));
    ASSERT_TRUE(on("A").tapAlertButton(cancel));
}

// Follows one group through two changes. A hands the role to B and gains the Left section while B
// loses it, then D leaves and disappears from A's member list as the group disappears from D's
// tab.
TEST_F(ChatSettingsTest, TheRoleChangesHandsAndALeavingMemberGoesFromEveryList) {
    const std::string conversationId = team();
    auto settingsA = openSettings("A");
    ASSERT_TRUE(settingsA);
    // Called for its effect: it leaves B's sheet open for the next tap, and the titles are not
    // needed.
    menuOf("A", settingsA, "Bruno Zanorth");
    ASSERT_TRUE(on("A").tapAlertButton(localizedString("strlocChatSettings_Change_Admin")));
    world_.advance(1000);
    // This is the same screen object as before the change, so it must have followed the new role
    // without being opened again.
    EXPECT_EQ(sections("A", settingsA), (std::vector<Section>{Section::ImageAndName, Section::Media, Section::People,
                                                              Section::Mute, Section::Left}));
    EXPECT_EQ(menuOf("A", settingsA, "Bruno Zanorth"), std::vector<std::string>{localizedString("strlocAlertButtonCancel")})
        << "no change of administrator for a member";
    ASSERT_TRUE(on("A").tapAlertButton(localizedString("strlocAlertButtonCancel")));

    auto settingsB = openSettings("B");
    ASSERT_TRUE(settingsB);
    // Four sections are image and name, media, people and mute. A member would have a fifth, Left.
    EXPECT_EQ(sections("B", settingsB).size(), 4u) << "B now administers";

    auto settingsD = openSettings("D");
    ASSERT_TRUE(settingsD);
    // Stops the test if Left is elsewhere, because the tap below uses the literal section 4.
    ASSERT_EQ(sectionOf("D", settingsD, Section::Left), 4);
    SnapshotFolder().snapshot(on("D"), "chat-settings-member.png");
    ASSERT_TRUE(on("D").tapRow(settingsD->tableView(), {4, 0}));
    // The row only asks; leaving happens when the sheet's own button is pressed.
    ASSERT_TRUE(on("D").tapAlertButton(localizedString("strlocChatSettings_Left")));
    world_.advance(1000);
    EXPECT_EQ(top("D"), chats("D")) << "back to the chats tab";
    EXPECT_TRUE(listed("D").empty());

    settingsA = openSettings("A");
    ASSERT_TRUE(settingsA);
    // A is a plain member now, so memberRows starts at row 0 and counts no invite row.
    auto rows = memberRows("A", settingsA);
    for (const std::string& row : rows) EXPECT_EQ(row.find("Dario"), std::string::npos) << row;
    // Anna, Bruno and Carla remain: a pending person is still listed.
    EXPECT_EQ(rows.size(), 3u);
    // A's conversation ends with D's notice of leaving.
    ASSERT_TRUE(on("A").tap("backButton"));
    // openSettings went through the conversation, so one step back lands on it and not on the
    // chats tab.
    auto conversation = topAs<MyConversationChatViewController>("A");
    ASSERT_TRUE(conversation);
    on("A").onMain([&] {
        const auto shown = conversation->getAllMessagesShown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().details.message_type, "SYSTEM");
        // The notice is sent in the name of the one who left, which ties it to D and not to the
        // earlier change of administrator.
        EXPECT_EQ(shown.back().details.senderId, d);
        EXPECT_EQ(shown.back().details.conversationId, conversationId);
    });
}

// D is left out of the group at first, so there is someone new to invite. The first round confirms
// without anyone new, the second adds D.
TEST_F(ChatSettingsTest, InvitingSendsOnlyNewMembersAndANewMembersTabShowsTheInvitation) {
    team({"B"}, {"B", "C"});
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    ASSERT_TRUE(on("A").tapRow(settings->tableView(), {2, 0}));
    auto picker = topAs<MyContactsInviteViewController>("A");
    ASSERT_TRUE(picker);
    // B is already a member, and tapping that row must not untick it; the set compared below is
    // still B and C.
    tickInPicker(picker, b);
    auto shownTicked = ticked(picker);
    // User ids have no order a test can rely on, so both lists are sorted before they are
    // compared.
    std::sort(shownTicked.begin(), shownTicked.end());
    auto members = std::vector<std::string>{b, c};
    std::sort(members.begin(), members.end());
    EXPECT_EQ(shownTicked, members) << "the members, pending ones too, stay ticked";
    ASSERT_TRUE(on("A").tap("confirmButton"));
    // takeAlert gives an empty text when nothing is shown, so neither success nor error was
    // reported.
    EXPECT_EQ(takeAlert("A"), "") << "nobody new: nothing is called";
    ASSERT_TRUE(listed("D").empty());

    ASSERT_TRUE(on("A").tapRow(settings->tableView(), {2, 0}));
    // The picker is fetched again because the second tap on the invite row opens it anew.
    picker = topAs<MyContactsInviteViewController>("A");
    ASSERT_TRUE(picker);
    tickInPicker(picker, d);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    world_.advance(1000);
    EXPECT_EQ(takeAlert("A"), localizedString("strlocAlertSuccessTitle") + " / " +
                                  localizedString("strlocChatSettings_People_Invited_Success"));
    EXPECT_EQ(listed("D").size(), 1u) << "D's tab lists the invitation";
    // Read from the settings screen opened at the start, which has to list D as pending without
    // being reopened.
    const auto rows = memberRows("A", settings);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Dario de Luca: " + role("strlocChatSettings_UserStatus_Pending")),
              rows.end());
}

// The switch being on means muted. The test checks both its sides: the push topic on the server,
// and the state the screen shows when it is opened again.
TEST_F(ChatSettingsTest, TheMuteSwitchUnsubscribesTheTopicAndStaysOn) {
    const std::string conversationId = team();
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    // Kept for the second visit too, since A's role, and with it the order of the sections, does
    // not change in between.
    const int mute = sectionOf("A", settings, Section::Mute);
    auto cell = std::dynamic_pointer_cast<MySearchSwitchTableViewCell>(on("A").shownCell(settings->tableView(), {mute, 0}));
    ASSERT_TRUE(cell);
    // Asks the push server on each call, so before and after are separate readings. The topic
    // carries the conversation's id, and "phone" is A's device.
    auto topics = [&] { return world_.world().shared<platform::cloud::PushServer>().topicsOf("phone"); };
    const auto before = topics();
    // Without a subscription to begin with, the check after the tap would pass even if the switch
    // did nothing.
    ASSERT_NE(std::find(before.begin(), before.end(), conversationId), before.end());
    on("A").onMain([&] { EXPECT_FALSE(cell->switchButton()->on()); });
    ASSERT_TRUE(on("A").tap(cell->switchButton()));
    world_.advance(500);
    const auto after = topics();
    EXPECT_EQ(std::find(after.begin(), after.end(), conversationId), after.end());

    settings = openSettings("A");
    ASSERT_TRUE(settings);
    // The cell belongs to the screen opened again, so the state it shows cannot merely be what the
    // tap left on the earlier control.
    cell = std::dynamic_pointer_cast<MySearchSwitchTableViewCell>(on("A").shownCell(settings->tableView(), {mute, 0}));
    on("A").onMain([&] { EXPECT_TRUE(cell->switchButton()->on()) << "still on when the screen comes back"; });

    // C, only invited, has no enabled row: the switch shows on.
    std::shared_ptr<MyChatSettingsViewController> settingsC;
    on("C").onMain([&] {
        // Pushed directly because openSettings works by tapping a conversation row, and C has not
        // accepted the invitation.
        settingsC = MyChatSettingsViewController::initWithConversation(conversationId);
        tabBar("C")->screens().myChatsNavigationController->push(settingsC, false);
    });
    world_.advance(500);
    const int muteC = sectionOf("C", settingsC, Section::Mute);
    // sectionOf gives -1 for a section that is not shown, which must not go on as an index.
    ASSERT_GE(muteC, 0);
    auto cellC = std::dynamic_pointer_cast<MySearchSwitchTableViewCell>(on("C").shownCell(settingsC->tableView(), {muteC, 0}));
    ASSERT_TRUE(cellC);
    on("C").onMain([&] { EXPECT_TRUE(cellC->switchButton()->on()); });
}

// The steps run on one group and build on each other: nothing changed, a name alone, a picture
// alone, then no connection. The name written in the second step is what the third expects to find
// untouched.
TEST_F(ChatSettingsTest, TheGroupEditorWritesOnlyWhatChanged) {
    const std::string conversationId = team();
    // Declared ahead of the observer that appends to it, so it is destroyed after it. It gathers
    // the path of each file change for the whole test.
    std::vector<std::string> uploads;
    auto observed = world_.world().shared<platform::cloud::StorageServer>().observeFiles(
        "test_marsek", [&](const auto& change) { uploads.push_back(change.metadata.path); });
    ASSERT_TRUE(observed.ok());
    // Reads the cloud again on each call, so comparing two calls shows whether anything was
    // written in between.
    auto details = [&] { return cloudValue("conversations/" + conversationId + "/info/details"); };
    // Gives null when the settings do not open, and callers assert on it. The first return spells
    // out the editor's pointer type because both returns of the lambda must have the same one.
    const auto openEditor = [&] {
        auto settings = openSettings("A");
        if (!settings) return std::shared_ptr<MyChatSettingsModifyViewController>();
        EXPECT_TRUE(on("A").tapRow(settings->tableView(), {0, 0}));
        return topAs<MyChatSettingsModifyViewController>("A");
    };
    // The name is typed on a screen of its own, and its save button only hands the text back to
    // the editor; confirmButton is what writes. A failed ASSERT in here ends the lambda, not the
    // test that called it.
    const auto typeName = [&](const std::shared_ptr<MyChatSettingsModifyViewController>& editor, const std::string& name) {
        ASSERT_TRUE(on("A").tapRow(editor->tableView(), {MyChatSettingsModifyViewController::Name, 0}));
        auto text = topAs<TextEditorViewController>("A");
        ASSERT_TRUE(text);
        on("A").onMain([&] { text->inputField()->setText(name); });
        ASSERT_TRUE(on("A").tap("saveButton"));
    };

    // Nothing changed, or only "NULL" typed: back without a write.
    const auto before = details();
    // The empty text stands for the round in which the name editor is not opened at all.
    for (const char* typed : {"", "NULL"}) {
        SCOPED_TRACE(typed);
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        if (*typed) typeName(editor, typed);
        ASSERT_TRUE(on("A").tap("confirmButton"));
        world_.advance(500);
        EXPECT_TRUE(topAs<MyChatSettingsViewController>("A"));
        // Compares the whole details record, so a write to any of its fields would show, not just
        // one to the name.
        EXPECT_EQ(details(), before);
    }

    // A name alone writes the details and uploads nothing.
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    typeName(editor, "Team rounds");
    SnapshotFolder().snapshot(on("A"), "chat-settings-editor.png");
    ASSERT_TRUE(on("A").tap("confirmButton"));
    world_.advance(1000);
    EXPECT_EQ(details().value("name", ""), "Team rounds");
    EXPECT_TRUE(uploads.empty());

    // A picture alone keeps the name and uploads the two pictures; B's tab shows the new one.
    editor = openEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(on("A").tapRow(editor->tableView(), {MyChatSettingsModifyViewController::Picture, 0}));
    // The red value 0xD0 marks this picture: it is looked for again in B's row after the upload
    // and the download.
    ASSERT_TRUE(on("A").pickImage(platform::media::Image(600, 400, platform::media::Rgba{0xD0, 0x20, 0x90, 0xFF})));
    ASSERT_TRUE(on("A").crop());
    ASSERT_TRUE(on("A").tap("confirmButton"));
    world_.advance(1000);
    EXPECT_EQ(details().value("name", ""), "Team rounds");
    // The list was still empty after the name step, so both entries come from this one.
    EXPECT_EQ(uploads.size(), 2u);
    EXPECT_FALSE(details().value("thumbnail_url", "").empty());
    world_.advance(1000);
    // B's tab reads the stored conversation again here, and the advance after it gives the picture
    // time to arrive.
    on("B").onMain([&] { chats("B")->reloadData(); });
    world_.advance(500);
    auto rowB = std::dynamic_pointer_cast<MyChatsTableViewCell>(
        on("B").shownCell(chats("B")->tableView(), {MyChatsViewController::Conversations, 0}));
    ASSERT_TRUE(rowB);
    on("B").onMain([&] {
        ASSERT_TRUE(rowB->imageThread()->image());
        // One pixel inside the picture is enough, as the picked image has a single colour. The
        // point needs an image more than 100 pixels wide and high.
        EXPECT_EQ(rowB->imageThread()->image()->pixel(100, 100).r, 0xD0) << "the new picture";
        EXPECT_EQ(rowB->titleLabel()->text(), "Team rounds");
    });

    // Offline: the connection alert, and the input stays.
    editor = openEditor();
    ASSERT_TRUE(editor);
    typeName(editor, "Offline name");
    // Only A's phone loses its connection. Nothing later in the test restores it, so a step that
    // needs A online has to come before this one.
    on("A").onMain([&] { world_.world().setReachable(*world_.devicePtr("phone"), false); });
    // Lets A's phone take in the lost connection before the editor is confirmed.
    on("A").drain();
    ASSERT_TRUE(on("A").tap("confirmButton"));
    world_.advance(1000);
    EXPECT_EQ(takeAlert("A"), localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection"));
    // The same editor is still on top, so the user can confirm again without typing the name a
    // second time.
    EXPECT_EQ(top("A"), editor);
    on("A").onMain([&] { EXPECT_EQ(editor->conversationName(), std::optional<std::string>("Offline name")); });
}

// The cloud has the last word on who may hand over the role. After the refusal A's screen has to
// drop its stale view and show A as a member.
TEST_F(ChatSettingsTest, AChangeTheCloudRefusesShowsTheConnectionErrorAndTheScreenFollowsTheStoreAgain) {
    const std::string conversationId = team();
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    // Elsewhere B became the administrator; A's screen still offers the change.
    ASSERT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
        "test_marsek/conversations/" + conversationId + "/info/details/adminId", b));
    world_.advance(500);
    // Called to open D's sheet. The next line succeeds only if A's screen, not yet aware of B's
    // role, still offers the change.
    menuOf("A", settings, "Dario de Luca");
    ASSERT_TRUE(on("A").tapAlertButton(localizedString("strlocChatSettings_Change_Admin")));
    world_.advance(1000);
    EXPECT_EQ(takeAlert("A"), localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection"));
    EXPECT_EQ(sectionOf("A", settings, Section::Left), 4) << "reloaded: A is a member now";
    // B is still the administrator in the cloud, so the attempt to appoint D wrote nothing.
    EXPECT_EQ(cloudValue("conversations/" + conversationId + "/info/details").value("adminId", ""), b);
}

// Two refusals for one rule, that only an active member can take the role: first A's phone knows
// that the member left, then only the cloud does. After each, the cloud, A's store and A's screen
// must agree that A administers.
TEST_F(ChatSettingsTest, AMemberWhoLeftIsNeverMadeAdministratorAndTheAdministratorKeepsTheRole) {
    const std::string conversationId = team();
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    // The member leaves from their own settings while A's sheet still offers them the role.
    const auto leaves = [&](const std::string& member) {
        // Runs on the leaving member's own phone, so the sheet open on A's phone is left as it is.
        auto own = openSettings(member);
        ASSERT_TRUE(own);
        // The section is looked up instead of written as a number, since it exists only for
        // someone who does not administer.
        ASSERT_TRUE(on(member).tapRow(own->tableView(), {sectionOf(member, own, Section::Left), 0}));
        ASSERT_TRUE(on(member).tapAlertButton(localizedString("strlocChatSettings_Left")));
        world_.advance(1000);
    };
    // Run after both attempts. It looks at the alert, the cloud's record, the copy stored on A's
    // phone and the open screen, because a refused change could still leave one of them altered.
    const auto expectAdministratorKept = [&] {
        EXPECT_EQ(takeAlert("A"), localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection"));
        EXPECT_EQ(cloudValue("conversations/" + conversationId + "/info/details").value("adminId", ""), a);
        on("A").onMain([&] {
            EXPECT_TRUE(settings->administers());
            const auto stored = MyTandivo::dataManager().conversationsManager()->getConversation(conversationId, nullptr);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->details.adminId, a);
        });
        EXPECT_EQ(sectionOf("A", settings, Section::Left), -1) << "A still administers";
    };

    // B leaves and A's phone hears of it before A chooses: the change is refused on the phone.
    menuOf("A", settings, "Bruno Zanorth");
    // The order matters: A's sheet is opened while B is still active, so it keeps the offer after
    // B has gone.
    leaves("B");
    ASSERT_TRUE(on("A").tapAlertButton(localizedString("strlocChatSettings_Change_Admin")));
    world_.advance(1000);
    expectAdministratorKept();

    // D leaves and A's phone still holds D as active (it has not heard yet): the cloud refuses.
    menuOf("A", settings, "Dario de Luca");
    leaves("D");
    // leaves() has already let A's phone hear of it, so D is put back as active in A's store by
    // hand. The phone's own check then finds nothing wrong, and the refusal has to come from the
    // cloud.
    on("A").onMain([&] {
        MyTD_Conversation_User stale;
        stale.userId = d;
        stale.status = "ACTIVE";
        MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversationUser(stale, conversationId);
    });
    ASSERT_TRUE(on("A").tapAlertButton(localizedString("strlocChatSettings_Change_Admin")));
    world_.advance(1000);
    expectAdministratorKept();
}

// A conversation of two has no people to manage and nobody to hand a role to, so its settings are
// shorter and its first row is only a picture.
TEST_F(ChatSettingsTest, AOneToOneConversationShowsThePeerAndTheHeaderOpensTheProfile) {
    on("A").onMain([&] {
        MyTandivo::dataManager().conversationsManager()->createOrOpenConversationWithUserId(b, nullptr);
    });
    world_.advance(1000);
    // The conversation was made through the manager and not on the screen, so the tab is reloaded
    // to have a row that openSettings can tap.
    on("A").onMain([&] { chats("A")->reloadData(); });
    world_.advance(500);
    auto settings = openSettings("A");
    ASSERT_TRUE(settings);
    // Neither People nor Left appears, whoever started the conversation.
    EXPECT_EQ(sections("A", settings), (std::vector<Section>{Section::ImageAndName, Section::Media, Section::Mute}));
    auto picture = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(on("A").shownCell(settings->tableView(), {0, 0}));
    ASSERT_TRUE(picture);
    on("A").onMain([&] { EXPECT_EQ(picture->label()->text(), "Bruno Zanorth"); });
    ASSERT_TRUE(on("A").tapRow(settings->tableView(), {0, 0}));
    // In a group the administrator's tap on this same row opens the editor; here the settings must
    // stay on top.
    EXPECT_EQ(top("A"), settings) << "the picture row does nothing";

    ASSERT_TRUE(on("A").tap("backButton"));
    // The profile is reached from the header of the conversation, which is why the settings are
    // left first.
    ASSERT_TRUE(on("A").tap("headerButtonProfile"));
    world_.advance(500);
    EXPECT_TRUE(topAs<MyContactProfileViewController>("A")) << "the peer's profile";
}

}  // namespace
}  // namespace tandivo::test
