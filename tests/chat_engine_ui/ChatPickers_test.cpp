// The contact picker (waiting row during the first synchronisation, search on the next main-queue turn,
// texts with quotes and wildcards, add-to-group mode, leaving the synchroniser however it goes) and the
// group picker, opened through the conversation list's buttons and the factory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine_ui/ChatSelectGroupLocalTVC.h"
#include "chat_engine_ui/ChatSelectUserLocalVC.h"
#include "chat_engine_ui/ChatUserCell.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "tests/support/chat_list_fixture.h"

namespace tandivo::chat::test {
namespace {

// These tests open the pickers over the conversation list, mostly by tapping its buttons, and
// follow a choice or a cancel back to the list's navigation. Time matters: contacts count as
// synchronised once the quiet period has passed, so whether endSynchronisation runs before or
// after the picker opens decides which state the test sees. Searches are put off to a later
// main-queue turn, so tests that change the text by hand drain the world before reading names.
class ChatPickersTest : public ChatListFixture {
protected:
    // Moves the test's clock past the synchroniser's quiet period, after which the running pass
    // counts as ended.
    void endSynchronisation() { robot.advance(ChatContactsSynchronizer::kQuietMs); }

    // The picker the list's new-message button presented.
    std::shared_ptr<ChatSelectUserLocalVC> openContactPicker() {
        // An expectation, since an assertion cannot be used in a function that returns a value. If
        // the tap or a cast fails the result is null, which callers should assert on before using
        // it.
        EXPECT_TRUE(robot.tap("writeToButton"));
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(tabs->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<ChatSelectUserLocalVC>(navigation->topViewController()) : nullptr;
    }
    // Reads the list on the main thread. A picker that has no user list yet gives an empty result,
    // the same as a search without matches.
    std::vector<std::string> shownNames(const std::shared_ptr<ChatSelectUserLocalVC>& picker) {
        std::vector<std::string> names;
        onMain([&] {
            if (picker->users()) {
                for (const auto& user : *picker->users()) names.push_back(user.fullname());
            }
        });
        return names;
    }
    // Writes the contact to the backend, not to the phone's store, so a picker learns of it
    // through synchronisation. The list shows first and last name joined: Anna and 50% Off become
    // Anna 50% Off.
    void placeContact(const std::string& uid, const std::string& first, const std::string& last) {
        ChatFixture::place("apps/chat/contacts/" + uid,
                           nlohmann::json{{"uid", uid}, {"firstname", first}, {"lastname", last}, {"email", uid + "@example.test"},
                                          {"imageurl", ""}, {"timestamp", 2}});
    }
};

TEST_F(ChatPickersTest, DuringTheFirstSynchronisationOneWaitingRowThenEveryContactAndTheSearch) {
    // Opened before endSynchronisation on purpose, to catch the picker while it is still waiting.
    showListInTabs(a);
    auto picker = openContactPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->synchronizing()) << "the engine's first pass is still settling";
    onMain([&] {
        EXPECT_EQ(picker->tableView()->numberOfRows(0), 1);
        EXPECT_FALSE(picker->searchBar()->userInteractionEnabled());
    });
    EXPECT_TRUE(robot.existsText("Sincronizzazione dei contatti…"));
    robot.picture("chat-contact-picker-waiting");

    endSynchronisation();
    EXPECT_EQ(shownNames(picker), (std::vector<std::string>{"Ada Ason", "Bruno Bson", "Carla Cson"}));
    onMain([&] {
        EXPECT_TRUE(picker->searchBar()->userInteractionEnabled());
        EXPECT_TRUE(picker->searchBar()->isFirstResponder());
    });
    robot.picture("chat-contact-picker-contacts");

    ASSERT_TRUE(robot.type("contactSearchBar", "b"));
    EXPECT_EQ(shownNames(picker), (std::vector<std::string>{"Bruno Bson"}));
    // Removes the b first, so that the field then holds nothing but spaces.
    ASSERT_TRUE(robot.deleteBackward("contactSearchBar"));
    ASSERT_TRUE(robot.type("contactSearchBar", "   "));
    EXPECT_EQ(shownNames(picker).size(), 3u) << "spaces alone list everyone";
}

TEST_F(ChatPickersTest, KeystrokesOfOneTurnRunOneSearchAndQuotesAndWildcardsAreLiteral) {
    placeContact("Q", "Quote", "\"Q\"");
    placeContact("P", "Anna", "50% Off");
    placeContact("U", "Under_score", "Smith");
    endSynchronisation();
    showListInTabs(a);
    auto picker = openContactPicker();
    ASSERT_TRUE(picker);
    // Opening the picker may already have searched, so the test compares with this count rather
    // than with zero.
    const int before = picker->searches();
    // All ten texts are set within one main-thread block, so no queued search can run between
    // them. The drain afterwards must add a single search, made with the last text, anna 50% o.
    onMain([&] {
        auto bar = picker->searchBar();
        for (const char* text : {"a", "an", "ann", "anna", "anna ", "anna 5", "anna 50", "anna 50%", "anna 50% ", "anna 50% o"}) {
            bar->setText(text);
            picker->textDidChange(*bar, text);
        }
    });
    world.drain();
    EXPECT_EQ(picker->searches(), before + 1);
    EXPECT_EQ(shownNames(picker), (std::vector<std::string>{"Anna 50% Off"}));

    // Read as wildcards, % and _ would match every contact here, and a bare quote could break the
    // query. One name for each text shows that the characters are matched as typed.
    const std::vector<std::pair<std::string, std::string>> literal{{"%", "Anna 50% Off"}, {"_", "Under_score Smith"}, {"\"", "Quote \"Q\""}};
    for (const auto& [text, name] : literal) {
        onMain([&] {
            picker->searchBar()->setText(text);
            picker->textDidChange(*picker->searchBar(), text);
        });
        world.drain();
        EXPECT_EQ(shownNames(picker), (std::vector<std::string>{name})) << text;
    }
}

TEST_F(ChatPickersTest, APickedContactOpensItsConversationAndACancelEndsOnceWithNothing) {
    endSynchronisation();
    showListInTabs(a);
    platform::LogCapture log;
    auto picker = openContactPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(robot.tap("cancelButton"));
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_TRUE(log.contains("Select Contact canceled"));

    picker = openContactPicker();
    // Section 0, row 1: with the contacts in name order Ada is row 0, Bruno row 1 and Carla row 2,
    // so this picks user B.
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 1}));
    EXPECT_FALSE(tabs->presentedViewController());
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(screen && screen->recipient);
    EXPECT_EQ(screen->recipient->userId, "B");
}

TEST_F(ChatPickersTest, ThePickerLeavesTheSynchroniserAlsoWhenItsHostDismissesIt) {
    endSynchronisation();
    showListInTabs(a);
    auto picker = openContactPicker();
    ASSERT_TRUE(picker);
    // The host closes the picker directly, so neither its cancel button nor a picked row gets a
    // chance to do the clean-up.
    onMain([&] { tabs->dismiss(false); });
    world.drain();
    // The test still holds the picker, so the object outlives its dismissal. Were it still
    // registered with the synchroniser, the contact placed next would raise this count when the
    // pass ends.
    const int searches = picker->searches();
    placeContact("D", "Dario", "Dson");
    world.drain();
    endSynchronisation();
    EXPECT_EQ(picker->searches(), searches) << "a pass that ended after it went does not reach it";
}

TEST_F(ChatPickersTest, InAddToGroupModeAMemberCannotBePickedAndAnotherIsConfirmedFirst) {
    endSynchronisation();
    const std::string team = createTeam();
    showListInTabs(a);
    std::shared_ptr<ChatSelectUserLocalVC> picker;
    std::optional<ChatUser> picked;
    // Built through the factory instead of the list's button, because the group that switches on
    // this mode and the callback must be set before the picker is presented.
    onMain([&] {
        auto scene = ChatUIManager::getInstance().getSelectContactViewController();
        picker = std::dynamic_pointer_cast<ChatSelectUserLocalVC>(scene->topViewController());
        picker->group = ChatManager::getInstance()->groupById(team);
        // Without C among the members, the picker has both cases side by side: Bruno in row 1 is
        // in the group, Carla in row 2 can be added.
        picker->group->members.erase("C");
        picker->completionCallback = [&picked](const std::optional<ChatUser>& user, bool) { picked = user; };
        tabs->present(scene, false);
    });
    world.drain();
    auto member = std::dynamic_pointer_cast<ChatUserCell>(robot.shownCell(picker->tableView(), {0, 1}));
    ASSERT_TRUE(member);
    onMain([&] { EXPECT_EQ(member->useridLabel->text(), "Già nel gruppo"); });
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 1}));
    // Tapping a member must not even ask for confirmation.
    EXPECT_FALSE(robot.alert());
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 2}));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Aggiungere Carla Cson al gruppo Team?");
    ASSERT_TRUE(robot.tapAlertButton("Aggiungi"));
    // The variable starts empty, so a value here proves that confirming reached the callback with
    // a user.
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->userId, "C");
}

TEST_F(ChatPickersTest, TheGroupPickerListsTheGroupsOpensOneAndACancelEndsWithNothing) {
    const std::string team = createTeam();
    showListInTabs(a);
    ASSERT_TRUE(robot.tap("groupsButton"));
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(navigation);
    auto picker = std::dynamic_pointer_cast<ChatSelectGroupLocalTVC>(navigation->topViewController());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->groups().size(), 1u);
    EXPECT_TRUE(robot.existsText("Team"));
    robot.picture("chat-group-picker");

    // Keeps every call rather than the last one, so a callback that ran twice for one cancel would
    // show in the count.
    std::vector<std::pair<std::optional<ChatGroup>, bool>> calls;
    // Takes the place of any callback set when the list opened this picker. The dismissal checked
    // below therefore cannot depend on the list's own handling.
    onMain([&] {
        picker->completionCallback = [&calls](const std::optional<ChatGroup>& group, bool canceled) { calls.emplace_back(group, canceled); };
    });
    ASSERT_TRUE(robot.tap("cancelButton"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].first);
    EXPECT_TRUE(calls[0].second);
    EXPECT_FALSE(tabs->presentedViewController());

    // A picker opened anew keeps the callback it was opened with, so picking a row here tests the
    // whole way to the group's conversation on the list's navigation stack.
    ASSERT_TRUE(robot.tap("groupsButton"));
    navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(tabs->presentedViewController());
    picker = std::dynamic_pointer_cast<ChatSelectGroupLocalTVC>(navigation->topViewController());
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(screen && screen->group);
    EXPECT_EQ(screen->group->groupId, team);

    // Done last, since the steps above need the groups handler.
    onMain([&] { ChatManager::getInstance()->groupsHandler.reset(); });
    std::shared_ptr<ChatSelectGroupLocalTVC> without;
    onMain([&] {
        auto scene = ChatUIManager::getInstance().getSelectGroupViewController();
        without = std::dynamic_pointer_cast<ChatSelectGroupLocalTVC>(scene->topViewController());
        // This picker is never presented, so its view has to be loaded by hand before its groups
        // are read.
        without->loadViewIfNeeded();
    });
    EXPECT_TRUE(without->groups().empty()) << "no groups without groups mode";
}

}  // namespace
}  // namespace tandivo::chat::test
