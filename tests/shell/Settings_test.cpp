// The settings page: its one profile row inside the tab bar, and the save action's load test of texts
// paced 0.1 s apart on World time, into a conversation of two phones and from a phone outside it.
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MyProfileViewController.h"
#include "shell/MySettingsViewController.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::ViewController;

class SettingsPageTest : public ProfileScreenTest {
public:
    SettingsPageTest() {
        robot.onMain([&] {
            settings = ViewController::create<MySettingsViewController>();
            navigation = ViewController::create<platform::ui::NavigationController>(settings);
            tabs = ViewController::create<platform::ui::TabBarController>();
            tabs->setViewControllers({navigation});
            robot.application().mainWindow()->setRootViewController(tabs);
        });
        robot.drain();
    }

    std::shared_ptr<MySettingsViewController> settings;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::TabBarController> tabs;
    SnapshotFolder snapshots;
};

TEST_F(SettingsPageTest, OneProfileRowUnderItsOwnTitleWithTheTabBarShown) {
    robot.onMain([&] { tabs->setTabBarHidden(true); });  // as a screen pushed before may have left it
    robot.onMain([&] {
        navigation->push(ViewController::create<ViewController>(), false);
        navigation->pop(false);
    });
    robot.drain();
    robot.onMain([&] {
        EXPECT_FALSE(tabs->tabBarHidden()) << "shown again before each appearance";
        EXPECT_TRUE(navigation->navigationBarHidden());
        EXPECT_EQ(robot.find<platform::ui::Label>("pageTitle")->text(),
                  platform::localizedString("strloc_tabbar_settings"));
        auto table = settings->tableView();
        table->layoutIfNeeded();
        EXPECT_EQ(table->numberOfRows(0), 1);
        auto row = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(table->cellForRow({0, 0}));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->frame().height(), MyProfilePictureTableViewCell::kHeight);
        EXPECT_EQ(row->label()->text(), platform::localizedString("strlocUsersProfileModify"));
        EXPECT_EQ(row->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
        ASSERT_TRUE(row->pictureView()->image());
        EXPECT_EQ(row->pictureView()->image()->width(), 200) << "empty_profile.png while nothing is stored";
    });
    snapshots.snapshot(robot, "settings-page.png");

    ASSERT_TRUE(robot.tapRow(settings->tableView(), {0, 0}));
    robot.drain();
    EXPECT_TRUE(std::dynamic_pointer_cast<MyProfileViewController>(navigation->topViewController()));
}

// A member's profile opened from the own profile hides the tab bar; back on the own profile it shows again,
// and the profile's rows end above it, the last (log-out) scrolled whole into view.
TEST_F(SettingsPageTest, TheOwnProfileShowsTheTabBarAgainAfterAScreenThatHidIt) {
    ASSERT_TRUE(robot.tapRow(settings->tableView(), {0, 0}));
    robot.drain();
    auto profile = std::dynamic_pointer_cast<MyProfileViewController>(navigation->topViewController());
    ASSERT_TRUE(profile);
    robot.onMain([&] {
        navigation->push(ViewController::create<ViewController>(), false);
        tabs->setTabBarHidden(true);
    });
    robot.drain();
    robot.onMain([&] { navigation->pop(false); });
    robot.drain();
    robot.onMain([&] {
        EXPECT_FALSE(tabs->tabBarHidden());
        auto table = profile->tableView();
        const int sections = table->numberOfSections();
        const platform::ui::IndexPath last{sections - 1, table->numberOfRows(sections - 1) - 1};
        table->scrollToRow(last, platform::ui::TableView::ScrollPosition::Bottom, false);
        table->layoutIfNeeded();
        auto row = table->cellForRow(last);
        ASSERT_TRUE(row);
        const auto shown = row->convertToWindow(row->bounds());
        // 667-point screen, 49-point tab bar.
        EXPECT_LE(shown.maxY(), 667 - 49 + 0.01);
        EXPECT_GE(shown.minY(), 64);
    });
}

// Popped while its load test runs, the page goes where it lives: its last reference sits in the pop's
// queued work, and its destructor ends the load test on its phone's main queue.
TEST_F(SettingsPageTest, PoppedDuringItsLoadTestThePageGoesOnItsMainQueueAndItsSendsEnd) {
    platform::LogCapture log;
    std::weak_ptr<MySettingsViewController> pushed;
    robot.onMain([&] {
        auto page = ViewController::create<MySettingsViewController>();
        pushed = page;
        navigation->push(page, true);
    });
    robot.drain();
    ASSERT_TRUE(robot.tap("saveButton"));
    robot.advance(250);
    EXPECT_EQ(logLinesWith(log, "Sending message rotation"), 2u);

    robot.onMain([&] { navigation->pop(true); });
    robot.advance(1'000);
    EXPECT_TRUE(pushed.expired()) << "nothing else holds the page";
    EXPECT_EQ(logLinesWith(log, "Sending message rotation"), 2u);
}

class LoadTestTest : public MessagesCloudTest {
protected:
    static constexpr const char* kConversation = MySettingsViewController::kLoadTestConversationId;

    void SetUp() override {
        bob_ = startPhone("B", "bob@example.com");
        ana_ = startPhone("A", "ana@example.com");
        const std::map<std::string, std::string> members{{ana_, "ACTIVE"}, {bob_, "ACTIVE"}};
        shareConversation(kConversation, "PRIVATE_GROUP", members);
        for (const char* name : {"B", "A"}) {
            use(name);
            storeSharedConversation(kConversation, "PRIVATE_GROUP", members);
            messages().synchMessagesForConversation(kConversation);
            world_.drain();
        }
    }

    // The page is let go where it lives, on its phone's main queue.
    void TearDown() override {
        if (settingsPhone_) settingsPhone_->runAsMain([&] { settings_.reset(); });
    }

    // Starts the load test from a settings page made on the current phone, which keeps it.
    void startLoadTest() {
        settingsPhone_ = &phone();
        phone().runAsMain([&] {
            settings_ = ViewController::create<MySettingsViewController>();
            settings_->onClick_Save();
        });
    }

    size_t linesWith(const std::string& fragment) const { return logLinesWith(log_, fragment); }

    std::string ana_;
    std::string bob_;
    std::shared_ptr<MySettingsViewController> settings_;
    platform::Device* settingsPhone_ = nullptr;
};

TEST_F(LoadTestTest, TextsTenASecondReachTheOtherMemberInOrderWithoutHoldingUpTheMainQueue) {
    startLoadTest();
    EXPECT_EQ(linesWith("Sending message rotation"), 0u) << "the first send waits its 0.1 s";
    world_.advance(300);
    EXPECT_EQ(linesWith("Sending message rotation"), 3u);
    for (const char* text : {"Sending message rotation 0", "Sending message rotation 1", "Sending message rotation 2"}) {
        EXPECT_EQ(linesWith(text), 1u) << text;
    }
    EXPECT_EQ(cloud(std::string("conversations/") + kConversation + "/messages").size(), 3u);

    world_.advance(700);
    EXPECT_EQ(linesWith("Message Text rotation Sent"), 10u);
    use("B");
    const std::vector<MyTD_Message> received = messageTable().getMessagesForConversation(kConversation, MyTD_MessagesPageLimit::all());
    ASSERT_EQ(received.size(), 10u);
    // Newest first: the texts count down from the last one sent.
    for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i].details.text, std::to_string(9 - i)) << i;
}

TEST_F(LoadTestTest, AnOutsiderSendsNothingButEveryCompletionIsLogged) {
    startPhone("C", "carla@example.com");
    startLoadTest();
    world_.advance(1'000);
    EXPECT_EQ(linesWith("Message Text rotation Sent"), 10u);
    for (int i = 0; i < 10; ++i) {
        const std::string text = "Message Text rotation Sent " + std::to_string(i);
        size_t matching = 0;
        for (const std::string& line : log_.lines()) matching += line.ends_with(text);
        EXPECT_EQ(matching, 1u) << text;
    }
    EXPECT_TRUE(cloud(std::string("conversations/") + kConversation + "/messages").is_null());
}

// Its last owner may let go of the page anywhere: on its phone's main queue, on a thread that does no
// phone's work, or in another phone's work. The sends end on its own phone all the same.
TEST_F(LoadTestTest, LettingThePageGoStopsTheSends) {
    for (const std::string where : {"its main queue", "the test's thread", "the other phone's work"}) {
        SCOPED_TRACE(where);
        const size_t before = linesWith("Sending message rotation");
        startLoadTest();
        world_.advance(1'000);
        EXPECT_EQ(linesWith("Sending message rotation"), before + 10);
        if (where == "its main queue") {
            phone().runAsMain([&] { settings_.reset(); });
        } else if (where == "the test's thread") {
            settings_.reset();
        } else {
            use("B");
            phone().runAsMain([&] { settings_.reset(); });
            use("A");
        }
        world_.advance(10'000);
        EXPECT_EQ(linesWith("Sending message rotation"), before + 10);
    }
}

// Without the data layer nothing is sent, which makes the whole five minutes cheap to count.
TEST_F(UiTest, TheLoadTestEndsAfterItsLastText) {
    platform::LogCapture log;
    std::shared_ptr<MySettingsViewController> settings;
    onMain([&] {
        settings = ViewController::create<MySettingsViewController>();
        settings->onClick_Save();
    });
    world.advance(300'000 - 100);
    EXPECT_EQ(logLinesWith(log, "Sending message rotation"), 2999u);
    world.advance(100);
    EXPECT_EQ(logLinesWith(log, "Sending message rotation"), 3000u);
    EXPECT_EQ(log.lines().back(), "Sending message rotation 2999");
    world.advance(10'000);
    EXPECT_EQ(logLinesWith(log, "Sending message rotation"), 3000u);
    onMain([&] { settings.reset(); });
}

}  // namespace
}  // namespace tandivo::test
