#pragma once
// The four members of MembersTest, each with the application's tab bar as the root of their own phone
// (the chats tab chosen) and a robot playing them; finders for the chats tab's rows and the screens on
// top of its stack, and the group creation driven by taps.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversations_Manager.h"
#include "messaging_ui/MyChatCreatorViewController.h"
#include "messaging_ui/MyChatInvitationTableViewCell.h"
#include "messaging_ui/MyChatsTableViewCell.h"
#include "messaging_ui/MyChatsViewController.h"
#include "messaging_ui/MyContactsInviteViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "shell/MyAppTabBarController.h"
#include "shell/TopLevelScreens.h"
#include "tests/messaging_ui/members_fixture.h"

namespace tandivo::test {

class GroupMembersTest : public MembersTest {
protected:
    // What a conversation row shows.
    struct Row {
        std::string title;
        std::string sender;  // "" when the sender line is hidden
        std::string preview;
        std::string date;
        std::string pill;  // "" when hidden
        platform::ui::Color dateColour;
    };

    GroupMembersTest() {
        phones_ = {{"A", "phone"}, {"B", "b"}, {"C", "c"}, {"D", "d"}};
        for (const auto& [member, phoneName] : phones_) {
            auto& device = *world_.devicePtr(phoneName);
            robots_[member] = std::make_unique<UiRobot>(world_, device);
            robots_[member]->onMain([&, member = member] {
                tabBars_[member] = platform::ui::ViewController::create<MyAppTabBarController>();
                robots_[member]->application().mainWindow()->setRootViewController(tabBars_[member]);
            });
            robots_[member]->drain();
        }
        use("phone");
    }
    ~GroupMembersTest() override {
        for (auto& [member, robot] : robots_) {
            robot->onMain([&, member = member] { tabBars_[member].reset(); });
        }
    }

    UiRobot& on(const std::string& member) {
        use(phones_.at(member));
        return *robots_.at(member);
    }
    std::string uidOf(const std::string& member) const {
        return member == "A" ? a : member == "B" ? b : member == "C" ? c : d;
    }
    static std::string lastNameOf(const std::string& member) {
        return member == "A" ? "alberti" : member == "B" ? "zanorth" : member == "C" ? "northam" : "luca";
    }
    std::shared_ptr<MyAppTabBarController> tabBar(const std::string& member) { return tabBars_.at(member); }
    std::shared_ptr<MyChatsViewController> chats(const std::string& member) {
        return tabBars_.at(member)->screens().myChatsViewController;
    }
    std::shared_ptr<platform::ui::ViewController> top(const std::string& member) {
        std::shared_ptr<platform::ui::ViewController> shown;
        on(member).onMain([&] { shown = tabBars_.at(member)->screens().myChatsNavigationController->topViewController(); });
        return shown;
    }
    template <class Screen>
    std::shared_ptr<Screen> topAs(const std::string& member) {
        return std::dynamic_pointer_cast<Screen>(top(member));
    }

    // The titles of the member's chats tab: invitations first ("invitation: <title>"), then conversations.
    std::vector<std::string> listed(const std::string& member) {
        std::vector<std::string> titles;
        auto tab = chats(member);
        on(member).onMain([&] {
            for (const auto& invitation : tab->invitations()) {
                titles.push_back("invitation: " + invitation.details.conversationId);
            }
            for (const auto& conversation : tab->conversations()) titles.push_back(conversation.details.name);
        });
        return titles;
    }

    // The conversation row at index, scrolled into view.
    Row conversationRow(const std::string& member, int index) {
        Row shown;
        auto& robot = on(member);
        auto cell = std::dynamic_pointer_cast<MyChatsTableViewCell>(
            robot.shownCell(chats(member)->tableView(), {MyChatsViewController::Conversations, index}));
        if (!cell) {
            ADD_FAILURE() << "no conversation row " << index;
            return shown;
        }
        robot.onMain([&] {
            shown.title = cell->titleLabel()->text();
            if (!cell->senderNameLabel()->hidden()) {
                shown.sender = cell->senderNameLabel()->text();
                shown.preview = cell->messageWithSenderLabel()->text();
                EXPECT_TRUE(cell->messageWithNoSenderlabel()->hidden());
            } else {
                shown.preview = cell->messageWithNoSenderlabel()->text();
                EXPECT_TRUE(cell->messageWithSenderLabel()->hidden());
            }
            shown.date = cell->dateLabel()->text();
            shown.dateColour = cell->dateLabel()->textColor();
            if (!cell->unreadLabel()->hidden()) shown.pill = cell->unreadLabel()->text();
        });
        return shown;
    }
    std::shared_ptr<MyChatInvitationTableViewCell> invitationRow(const std::string& member, int index) {
        return std::dynamic_pointer_cast<MyChatInvitationTableViewCell>(
            on(member).shownCell(chats(member)->tableView(), {MyChatsViewController::Invitations, index}));
    }

    // The application alert on the member's phone as "title / message", closed; "" when none shows.
    std::string takeAlert(const std::string& member) {
        std::string text;
        auto& robot = on(member);
        robot.onMain([&] {
            if (auto alert = robot.application().alerts().current()) {
                text = alert->title() + " / " + alert->message();
                alert->tapAction(0);
            }
        });
        robot.drain();
        return text;
    }

    // On A's phone: the creation screen from the chats tab's button.
    std::shared_ptr<MyChatCreatorViewController> openCreator() {
        EXPECT_TRUE(on("A").tap("createThreadButton"));
        return topAs<MyChatCreatorViewController>("A");
    }
    // Types the group's name in the editor the name row opens.
    void nameGroup(const std::shared_ptr<MyChatCreatorViewController>& creator, const std::string& name) {
        auto& robot = on("A");
        ASSERT_TRUE(robot.tapRow(creator->tableView(), {MyChatCreatorViewController::Name, 0}));
        ASSERT_TRUE(robot.paste("inputField", name));
        ASSERT_TRUE(robot.tap("saveButton"));
        ASSERT_EQ(top("A"), creator);
    }
    // Opens the invite picker from the creation screen.
    std::shared_ptr<MyContactsInviteViewController> openPicker(const std::shared_ptr<MyChatCreatorViewController>& creator) {
        EXPECT_TRUE(on("A").tapRow(creator->tableView(), {MyChatCreatorViewController::Users, 0}));
        return topAs<MyContactsInviteViewController>("A");
    }
    // Taps the picker's row of the member with that uid.
    void tickInPicker(const std::shared_ptr<MyContactsInviteViewController>& picker, const std::string& uid) {
        int row = -1;
        on("A").onMain([&] {
            const auto& shown = picker->toShow();
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i].details.userId == uid) row = static_cast<int>(i);
            }
        });
        ASSERT_GE(row, 0) << uid << " is not listed";
        ASSERT_TRUE(on("A").tapRow(picker->tableView(), {0, row}));
    }
    // The ids the picker shows ticked, in its order.
    std::vector<std::string> ticked(const std::shared_ptr<MyContactsInviteViewController>& picker) {
        std::vector<std::string> ids;
        on("A").onMain([&] {
            for (const auto& user : picker->toShow()) {
                if (picker->isSelected(user.details.userId)) ids.push_back(user.details.userId);
            }
        });
        return ids;
    }

    // A creates "name" inviting the members through the creation screen, without a picture.
    void createGroup(const std::string& name, const std::vector<std::string>& members) {
        auto creator = openCreator();
        ASSERT_TRUE(creator);
        nameGroup(creator, name);
        auto picker = openPicker(creator);
        ASSERT_TRUE(picker);
        // C is not in A's store: each member is found by a search for their last name first.
        for (const std::string& member : members) {
            searchFor(lastNameOf(member));
            tickInPicker(picker, uidOf(member));
        }
        ASSERT_TRUE(on("A").tap("confirmButton"));
        ASSERT_TRUE(on("A").tap("confirmButton"));
        world_.advance(1000);
        ASSERT_EQ(top("A"), chats("A"));
    }

    // The member answers the first invitation of their chats tab from its sheet.
    void answerInvitation(const std::string& member, const std::string& answerKey) {
        auto& robot = on(member);
        ASSERT_TRUE(robot.tapRow(chats(member)->tableView(), {MyChatsViewController::Invitations, 0}));
        ASSERT_TRUE(robot.tapAlertButton(platform::localizedString(answerKey)));
        world_.advance(1000);
    }

    std::map<std::string, std::string> phones_;
    std::map<std::string, std::unique_ptr<UiRobot>> robots_;
    std::map<std::string, std::shared_ptr<MyAppTabBarController>> tabBars_;
};

}  // namespace tandivo::test
