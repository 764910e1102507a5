// The application's launch as the phone runs it: the launch screen's wait, the root in the stored mode
// covered by the log-in screen, the road into the application by taps, the push and notification
// callbacks as the log shows them, the store saved on going inactive, and the portrait rule.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Constants.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyUtils.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "shell/LaunchScreenViewController.h"
#include "shell/MyLoadingViewController.h"
#include "shell/MySystem.h"
#include "shell/RotatingViewer.h"
#include "tests/shell/root_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::Application;
using platform::ui::Orientation;
using platform::ui::ViewController;

// Pairs that start with a string become JSON objects, so the id "A" with the value "B" gives
// {"details": {"constantId": "A", "value": "B"}}. The local store and the cloud tree are both fed
// this shape.
nlohmann::json constantNode(const std::string& id, const std::string& value) {
    return {{"details", {{"constantId", id}, {"value", value}}}};
}

TEST_F(LaunchTest, TheLaunchScreenWaitsThreeSecondsWithoutHoldingTheMainQueueThenTheLogInScreenCoversTheTabBar) {
    launch();
    robot().onMain([&] {
        EXPECT_TRUE(std::dynamic_pointer_cast<LaunchScreenViewController>(
            Application::current().mainWindow()->rootViewController()));
    });
    EXPECT_FALSE(root()) << "no root before the wait is over";
    snapshot("launch-screen.png");
    // The main queue keeps serving meanwhile.
    bool served = false;
    // The block writes to a local by reference, so the drain that follows must run it before the
    // test ends. It also shows that the wait is not a blocking sleep on the main thread.
    phone().mainQueue().async([&] { served = true; });
    robot().drain();
    EXPECT_TRUE(served);
    // Stopping one millisecond short and then adding the last one pins the wait exactly: a shorter
    // delay fails the first check and a longer one fails the next.
    robot().advance(MyAppDelegate::kLaunchScreenMs - 1);
    EXPECT_FALSE(root());

    robot().advance(1);
    auto tabs = tabBar();
    ASSERT_TRUE(tabs) << "a fresh phone has no stored mode: the tab bar";
    robot().onMain([&] {
        auto window = MyAppDelegate::instance()->window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->rootViewController(), tabs);
        EXPECT_EQ(window->tintColor(), MyUtils::colorFromHexString("#74BD91"));
        EXPECT_EQ(window->backgroundColor(), platform::ui::Color::white());
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabChats);
        EXPECT_FALSE(MySystem::withLateralMenu());
    });
    auto login = loginScreen();
    ASSERT_TRUE(login) << robot().dump();
    EXPECT_TRUE(robot().exists("loginButton"));
    EXPECT_EQ(login->usernameField()->text(), "");
    snapshot("tab-bar-under-login.png");
}

TEST_F(LaunchTest, TheRoadByTapsLogsInShowsTheLoadingScreenAndUncoversTheRoot) {
    // The account has to exist in the cloud before the log-in is tapped. Launching without a saved
    // session is what leaves the fields for the test to fill.
    createAccount("ana@example.com");
    launchAndWait();
    retypeField(robot(), "usernameField", "ana@example.com");
    retypeField(robot(), "passwordField", kPassword);
    snapshot("road-1-typed.png");
    ASSERT_TRUE(robot().tap("loginButton"));
    std::shared_ptr<ViewController> loading;
    // The loading screen is looked for one level down: the root presents the log-in stack, and
    // that stack presents the loading screen. The guard gives null if the log-in stack is already
    // gone.
    robot().onMain([&] { loading = presented() ? presented()->presentedViewController() : nullptr; });
    EXPECT_TRUE(std::dynamic_pointer_cast<MyLoadingViewController>(loading)) << robot().dump();
    EXPECT_TRUE(MyTandivo::loginManager().isUserLogged());
    snapshot("road-2-loading.png");

    // Moves the simulated clock far enough for the loading screen to finish and the log-in stack
    // to close. A longer wait in the loading screen would need a larger number here.
    robot().advance(4000);
    EXPECT_FALSE(presented()) << "the store calm: the log-in stack closed\n" << robot().dump();
    EXPECT_TRUE(MyTandivo::isFirstOpeningDone());
    EXPECT_TRUE(robot().exists("tab2"));
    snapshot("road-3-root.png");
}

// The mode stored by the previous run decides the root of the next launch.
struct ModeCase {
    const char* name;
    // An absent constant and an empty text are separate cases, which is why this is an optional
    // and not a plain string.
    std::optional<std::string> stored;  // none: no constant stored at all
    bool sideMenu;
};
// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct. It must stay in the namespace of ModeCase.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class RootModeTest : public LaunchTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RootModeTest, TheStoredModeDecidesTheNextLaunchsRoot) {
    launchAndWait();
    // The first launch is needed just to have a store to write to. Its own root is already decided
    // by then, so the written value is seen by the restart.
    if (GetParam().stored) {
        robot().onMain([&] {
            MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
                ARCHITECTURE_MODE, constantNode(ARCHITECTURE_MODE, *GetParam().stored));
        });
    }
    restart();
    // Together the two checks require exactly one kind of root: the side menu container when
    // expected and no tab bar, or the reverse.
    EXPECT_EQ(container() != nullptr, GetParam().sideMenu) << robot().dump();
    EXPECT_EQ(tabBar() != nullptr, !GetParam().sideMenu);
    EXPECT_TRUE(loginScreen()) << "the log-in screen covers either root";
}

// Only the exact text LATERAL_MENU selects the side menu. A different case, another word, an empty
// text and no constant all fall back to the tab bar. The names become part of the test names, so
// they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, RootModeTest,
                         ::testing::Values(ModeCase{"LateralMenu", "LATERAL_MENU", true},
                                           ModeCase{"TabBar", "TABBAR", false}, ModeCase{"Empty", "", false},
                                           ModeCase{"OtherText", "SIDE_MENU", false},
                                           ModeCase{"OtherCase", "lateral_menu", false},
                                           ModeCase{"NotStored", std::nullopt, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LaunchTest, TheCloudsModeArrivesWithTheLogInAndTakesEffectAtTheNextLaunch) {
    // A false result means the write succeeded. The node has to be in the cloud before the log-in,
    // because the log-in start is what copies it into the phone's store.
    ASSERT_FALSE(server().setValue("test_marsek/constants",
                                   {{ARCHITECTURE_MODE, constantNode(ARCHITECTURE_MODE, "LATERAL_MENU")}}));
    launchLoggedIn("ana@example.com");
    ASSERT_TRUE(tabBar());
    robot().onMain([&] {
        // The stored mode and the mode in use differ here on purpose. The root was chosen before
        // the cloud's value arrived, and swapping it under a running application is not expected.
        EXPECT_EQ(MyTandivo::dataManager().constantsManager()->getArchitectureMode(), "LATERAL_MENU")
            << "stored by the log-in start";
        EXPECT_FALSE(MySystem::withLateralMenu()) << "the first decision holds for the process";
    });

    restart();
    auto menuRoot = container();
    ASSERT_TRUE(menuRoot) << robot().dump();
    // The member's saved session: the log-in screen logs in by itself and closes.
    EXPECT_FALSE(presented()) << robot().dump();
    std::shared_ptr<MyLateralMenuViewController> menu;
    robot().onMain([&] {
        menu = MyLateralMenuViewController::instance();
        EXPECT_EQ(menuRoot->frontViewController(), menu->screens().newsNavigationController);
        EXPECT_FALSE(menuRoot->menuShown());
        EXPECT_TRUE(menu->isViewLoaded()) << "the menu is set up before it is ever opened";
    });
    EXPECT_TRUE(robot().exists("menuButton")) << "the news screen offers the menu";
    snapshot("side-menu-root.png");
    ASSERT_TRUE(robot().tap("menuButton"));
    robot().onMain([&] { EXPECT_TRUE(menuRoot->menuShown()); });
    snapshot("side-menu-open.png");
}

TEST_F(LaunchTest, PushTokensAndMessagesAreLoggedWithoutTheirSecretsAndNothingShowsInTheForeground) {
    launchAndWait();
    std::string token;
    robot().onMain([&] {
        // The answer comes through a callback that fills a local by reference, so the queue is
        // drained before the token is read.
        phone().shared<platform::cloud::PushClient>().registrationToken([&](const auto& answer) {
            if (answer.ok()) token = *answer.value;
        });
    });
    robot().drain();
    // Stops the test on an empty token, since empty text is found in any log and the checks below
    // would say nothing.
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(log_.contains("FCM registration token: " + MyAppDelegate::fingerprint(token)));
    EXPECT_TRUE(log_.contains("APNs device token retrieved: sha256:"));
    EXPECT_FALSE(log_.contains(token)) << "no token in the log";
    robot().onMain([&] { EXPECT_EQ(MyTandivo::pushManager().getPushToken(), token) << "handed to the push manager"; });

    auto& push = world_.world().shared<platform::cloud::PushServer>();
    // The first message has a title and body and the second carries data alone, because the
    // application logs the two kinds with different lines.
    platform::cloud::PushMessage notification;
    notification.title = "Ana Rossi";
    notification.body = "Secret diagnosis text";
    notification.data = {{"conversationId", "c-private-1"}};
    ASSERT_EQ(push.sendToTopic("test_marsek_news_ALL", notification).value, 1);
    platform::cloud::PushMessage data;
    data.data = {{"messageText", "Another secret"}};
    ASSERT_EQ(push.sendToTopic("test_marsek_news_ALL", data).value, 1);
    robot().drain();

    // The values must stay out of the log while the key names may appear: conversationId is
    // expected in the payload line below, but its value c-private-1 is not.
    for (const char* secret : {"Secret diagnosis text", "Ana Rossi", "c-private-1", "Another secret"}) {
        EXPECT_FALSE(log_.contains(secret)) << secret;
    }
    EXPECT_TRUE(log_.contains("Message ID: ")) << "a notification is named by its id";
    EXPECT_TRUE(log_.contains("Payload keys: aps, conversationId, gcm.message_id"));
    EXPECT_TRUE(log_.contains("Received data message: ")) << "so is a data message";
    EXPECT_TRUE(log_.contains("; keys: messageText"));
    robot().onMain([&] {
        EXPECT_FALSE(Application::current().alerts().current()) << "nothing shows in the foreground";
        EXPECT_EQ(Application::current().iconBadgeNumber(), 0);
    });
    EXPECT_TRUE(loginScreen()) << "and no screen opens";

    // Starts empty so that a handler that is never called can be told apart from one called with
    // None. Both would look alike with a plain value.
    std::optional<MyAppDelegate::PresentationOptions> options;
    robot().onMain([&] {
        MyAppDelegate::instance()->userNotificationCenterWillPresentNotification(
            {{"gcm.message_id", "m-1"}}, [&](MyAppDelegate::PresentationOptions given) { options = given; });
    });
    EXPECT_EQ(options, MyAppDelegate::PresentationOptions::None);
}

// The cloud's push service set its damaged registrations file aside and started an empty one: the phone's
// kept token means nothing there any more, so the next launch registers again with its topics, at once or,
// launched without network, as soon as the cloud can be reached.
TEST_F(LaunchTest, AfterADamagedPushRegistrationsFileTheNextLaunchRegistersAgainAndTheNewsArrive) {
    const std::vector<std::string> news{"test_marsek_news_ALL"};
    // The second pass runs in the same world as the first, so it also needs the first one to have
    // left a working registration behind. The assertion after the launch checks that on both
    // passes.
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "launched online" : "launched without network");
        launchAndWait();
        ASSERT_EQ(world_.world().shared<platform::cloud::PushServer>().topicsOf("phone"), news);
        // The temporary stream is closed at the end of the statement, so the broken JSON is on
        // disk before the cloud restarts and reads it.
        std::ofstream(world_.folder() / "push" / "registrations.json", std::ios::trunc) << "{\"torn";

        // Clearing before a restart or a send ties the next log check to that step. Without it,
        // lines from an earlier launch or pass could satisfy the check.
        log_.clear();
        restartWithTheCloud(network);
        EXPECT_TRUE(log_.contains("moved it aside as registrations.json.damaged-"));
        // Fetched after the restart, because the service that existed before it should not be used
        // any more. The last check of the loop asks the world again for the same reason.
        auto& push = world_.world().shared<platform::cloud::PushServer>();
        if (!network) {
            // Offline, the list of topics must still be empty. Only then does a full list after
            // the network returns prove that the phone registered late and not at launch.
            EXPECT_TRUE(push.topicsOf("phone").empty()) << "nothing reaches the service yet";
            world_.world().setReachable(phone(), true);
            robot().advance(1000);
        }
        EXPECT_EQ(push.topicsOf("phone"), news);
        log_.clear();
        platform::cloud::PushMessage notification;
        notification.title = "Nuovo articolo";
        notification.body = "Le novità della settimana";
        ASSERT_EQ(push.sendToTopic("test_marsek_news_ALL", notification).value, 1);
        robot().drain();
        EXPECT_TRUE(log_.contains("Message ID: ")) << "the application received it";

        // The registration is on disk again: the launch after that finds its token known.
        log_.clear();
        // This launch must find the token known, which shows that the new registration was written
        // to disk and not just kept in the service's memory.
        restartWithTheCloud();
        EXPECT_FALSE(log_.contains("registering again"));
        EXPECT_EQ(world_.world().shared<platform::cloud::PushServer>().topicsOf("phone"), news);
    }
}

TEST_F(LaunchTest, GoingInactiveSavesWhatTheStoreHasNotSavedYet) {
    launchAndWait();
    robot().onMain([&] {
        auto row = MyTandivo::coreDataManager().createEntity(DB_Constants::kEntityName);
        ASSERT_TRUE(row);
        // A false result means the value was set. Nothing is saved explicitly here, so the row can
        // reach the disk only through the save made on going inactive.
        EXPECT_FALSE(row->set(DB_Constants::constantId, std::string("UNSAVED_UNTIL_INACTIVE")));
        Application::current().resignActive();
    });
    EXPECT_TRUE(log_.contains("MyTD_CoreDataManager:saveForced"));
    // A process that ends without another save still finds the row.
    restart();
    robot().onMain([&] {
        const auto rows = MyTandivo::coreDataManager().fetchAllEntitiesOfType(DB_Constants::kEntityName);
        ASSERT_TRUE(rows);
        // Stops before front() is called on an empty list, and also shows that the row was saved
        // once and not twice.
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ(rows->front().text(DB_Constants::constantId), "UNSAVED_UNTIL_INACTIVE");
    });
}

// A stand-in for the viewers that may turn, marked as they will be.
class TestViewer : public ViewController, public RotatingViewer {};

// Where a viewer sits relative to the window's root, and whether the Device may then turn.
struct OrientationCase {
    const char* name;
    // Receives the plain root already on the window and presents whatever the case needs from it.
    // A case that does nothing leaves the root uncovered.
    std::function<void(ViewController& root)> arrange;
    bool turns;
};
void PrintTo(const OrientationCase& c, std::ostream* out) { *out << c.name; }

std::shared_ptr<platform::ui::NavigationController> stackOf(std::shared_ptr<ViewController> top) {
    return ViewController::create<platform::ui::NavigationController>(std::move(top));
}

class OrientationTest : public LaunchTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, OnlyAPresentedViewerTurnsToLandscape) {
    launchAndWait();
    std::shared_ptr<ViewController> plainRoot;
    robot().onMain([&] {
        plainRoot = ViewController::create<ViewController>();
        // Replaces the launched root, and the log-in screen presented over it, with a bare screen.
        // Each case then starts with nothing presented, and the answer depends on its own
        // arrangement alone.
        Application::current().mainWindow()->setRootViewController(plainRoot);
    });
    robot().drain();
    robot().onMain([&] { GetParam().arrange(*plainRoot); });
    robot().drain();
    for (Orientation turn : {Orientation::LandscapeLeft, Orientation::LandscapeRight}) {
        bool turned = false;
        robot().onMain([&] {
            turned = Application::current().rotate(turn);
            // Turns back to portrait so that the second landscape turn starts from the same
            // position as the first.
            Application::current().rotate(Orientation::Portrait);
        });
        EXPECT_EQ(turned, GetParam().turns);
    }
    // Starts as true, so the check passes only if the rotation was really asked for and refused.
    bool upsideDown = true;
    robot().onMain([&] { upsideDown = Application::current().rotate(Orientation::PortraitUpsideDown); });
    EXPECT_FALSE(upsideDown) << "never upside down";
}

// The cases fix how deep the rule looks. A viewer counts when the root presents it, when it is on
// top of the presented stack, or when that top presents it. It does not count below the top, nor
// when presented by a plain screen that is not in a stack.
INSTANTIATE_TEST_SUITE_P(
    Viewers, OrientationTest,
    ::testing::Values(
        OrientationCase{"NothingPresented", [](ViewController&) {}, false},
        OrientationCase{"PlainScreenPresented",
                        [](ViewController& root) { root.present(ViewController::create<ViewController>(), false); },
                        false},
        OrientationCase{"ViewerPresented",
                        [](ViewController& root) { root.present(ViewController::create<TestViewer>(), false); }, true},
        OrientationCase{"DocumentScreenPresented",
                        [](ViewController& root) {
                            // This screen comes from the platform and is not the marked
                            // TestViewer, yet it is expected to turn as well.
                            root.present(ViewController::create<platform::ui::PdfDocumentViewController>("absent.pdf"), false);
                        },
                        true},
        OrientationCase{"ViewerOnTopOfAPresentedStack",
                        [](ViewController& root) {
                            auto stack = stackOf(ViewController::create<ViewController>());
                            stack->push(ViewController::create<TestViewer>(), false);
                            root.present(stack, false);
                        },
                        true},
        OrientationCase{"ViewerUnderTheTopOfAPresentedStack",
                        [](ViewController& root) {
                            auto stack = stackOf(ViewController::create<TestViewer>());
                            // The plain screen pushed last covers the viewer, so the top of the
                            // stack decides and the device stays in portrait.
                            stack->push(ViewController::create<ViewController>(), false);
                            root.present(stack, false);
                        },
                        false},
        OrientationCase{"ViewerPresentedByTheTopOfAPresentedStack",
                        [](ViewController& root) {
                            auto top = ViewController::create<ViewController>();
                            // The second presentation waits for the completion of the first,
                            // because top can present only once its own stack is on screen.
                            // Capturing top by value keeps it alive until then.
                            root.present(stackOf(top), false, [top] {
                                top->present(ViewController::create<TestViewer>(), false);
                            });
                        },
                        true},
        OrientationCase{"ViewerTwoPresentationsDeep",
                        [](ViewController& root) {
                            auto middle = ViewController::create<ViewController>();
                            // Has the same depth as the case before, but middle is presented
                            // directly instead of through a navigation stack, and that alone
                            // changes the expected answer to false.
                            root.present(middle, false, [middle] {
                                middle->present(ViewController::create<TestViewer>(), false);
                            });
                        },
                        false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LaunchTest, TheWindowTintSwitchesAndTheDeviceIdentifierIsKept) {
    launchAndWait();
    std::string uuid;
    robot().onMain([&] {
        auto delegate = MyAppDelegate::instance();
        delegate->resetWindowColor();
        EXPECT_EQ(delegate->window()->tintColor(), platform::ui::Color::black());
        // Follows the reset to black, so white can only come from this call. The launch tint is a
        // third colour, so the reset does not bring that one back.
        delegate->setWindowColor();
        EXPECT_EQ(delegate->window()->tintColor(), platform::ui::Color::white()) << "not the launch's green";
        uuid = MySystem::getUUID();
        // The text form of a UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all. A
        // second call must return the same value and not make a new one.
        EXPECT_EQ(uuid.size(), 36u);
        EXPECT_EQ(MySystem::getUUID(), uuid);
        EXPECT_FALSE(MySystem::getMainMenuViewController()) << "nothing sets it";
    });
    restart();
    robot().onMain([&] { EXPECT_EQ(MySystem::getUUID(), uuid) << "kept in the user defaults"; });
}

TEST_F(LaunchTest, TheRootsStayPortraitWhenTheDeviceTurns) {
    // Logging in first removes the log-in stack, so the application's own root answers the
    // rotation here, unlike the bare root used in the viewer cases.
    launchLoggedIn("ana@example.com");
    robot().onMain([&] {
        EXPECT_FALSE(Application::current().rotate(Orientation::LandscapeLeft));
        EXPECT_EQ(Application::current().orientation(), Orientation::Portrait);
    });
}

}  // namespace
}  // namespace tandivo::test
