#pragma once
// The application as the phone launches it: a World serving the application's rules and this build's
// minimum version, phones launched through the application delegate (the launch screen, then the root in
// its mode covered by the log-in screen), accounts made at the authentication service, members logged in
// by taps (also into the side-menu root), restarts on the same data folder (also with the network cut, or
// with the cloud's services), a log-out from the profile, a stand-in for the unread counters' numbers, and
// pictures of the main states (PNGs when asked).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/side_menu_controller.h"
#include "shell/MyAppDelegate.h"
#include "shell/MyAppTabBarController.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MyLoginViewController.h"
#include "shell/MyProfileViewController.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/test_world.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

// Numbers of the test's own in place of the unread counters; counts its starts.
class StandInCounters : public MyTD_UnreadMessagesCounter_Manager {
public:
    void initialize() override { ++starts; }
    int64_t getNewsBadge() const override { return news; }
    int64_t getUnreadMessages_PublicConversations() const override { return publicUnread; }
    int64_t getUnreadMessages_PrivateConversations() const override { return privateUnread; }
    int64_t getSponsorBadge() const override { return sponsor; }
    int64_t getAdminBadge() const override { return admin; }

    int starts = 0;
    int64_t news = 0, publicUnread = 0, privateUnread = 0, sponsor = 0, admin = 0;
};

class LaunchTest : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "Pass-word-1234";  // short enough for the log-in form

    LaunchTest() {
        EXPECT_FALSE(MyTD_CloudRules::loadRules(world_.world()));
        publishVersion(105);
    }
    ~LaunchTest() override { closePhone(); }

    // The application launched on the phone (made when new): the launch screen shows and its wait runs.
    void launch(const std::string& name = "phone") {
        closePhone();
        name_ = name;
        phone_ = world_.devicePtr(name);
        scope_.emplace(*phone_);
        robot_ = std::make_unique<UiRobot>(world_, *phone_);
        robot().onMain([&] { EXPECT_TRUE(MyAppDelegate::instance()->applicationDidFinishLaunchingWithOptions()); });
        robot().drain();
    }
    // launch, and the launch screen's wait over: the root covered by the log-in screen.
    void launchAndWait(const std::string& name = "phone") {
        launch(name);
        robot().advance(MyAppDelegate::kLaunchScreenMs);
    }
    // The phone's process ends and the application launches again on the same data folder; whileStopped
    // runs in between (the disk's doing, say).
    void restart(const std::function<void()>& whileStopped = {}) {
        const std::string name = name_;
        closePhone();
        world_.dropDevice(name);
        if (whileStopped) whileStopped();
        launchAndWait(name);
    }

    // The executable's next run: the cloud's services end and start again on their data folder with the
    // phone (its rules loaded again, as the executable does), and the application launches; with network
    // false, the phone's network is cut from the start. whileStopped runs in between.
    void restartWithTheCloud(bool network = true, const std::function<void()>& whileStopped = {}) {
        const std::string name = name_;
        closePhone();
        if (whileStopped) whileStopped();
        world_.restart();
        EXPECT_FALSE(MyTD_CloudRules::loadRules(world_.world()));
        world_.world().setReachable(world_.device(name), network);
        launchAndWait(name);
    }

    // The same with the phone's network cut from the start: its saved log-in is restored offline.
    void restartWithoutNetwork() {
        const std::string name = name_;
        closePhone();
        world_.dropDevice(name);
        world_.world().setReachable(world_.device(name), false);
        launchAndWait(name);
    }

    // An account at the authentication service (no profile yet; the log-in start makes the member's nodes).
    void createAccount(const std::string& email) {
        EXPECT_TRUE(world_.world().shared<platform::cloud::AuthServer>().signUp(email, kPassword).ok()) << email;
    }
    // A first launch and a log-in by taps; the loading screen's calm wait over, the root uncovered.
    void launchLoggedIn(const std::string& email) {
        createAccount(email);
        launchAndWait();
        logInByTaps(robot(), email, kPassword);
        robot().advance(4000);
        ASSERT_FALSE(presented()) << robot().dump();
    }

    // The member logged in, then the side menu stored for the next launch and the phone started again: the
    // log-in screen logs the member in by itself and the container is uncovered.
    void launchSideMenuLoggedIn(const std::string& email) {
        launchLoggedIn(email);
        robot().onMain([&] {
            MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
                ARCHITECTURE_MODE, {{"details", {{"constantId", ARCHITECTURE_MODE}, {"value", "LATERAL_MENU"}}}});
        });
        restart();
        ASSERT_TRUE(container());
        ASSERT_FALSE(presented()) << robot().dump();
    }

    // The profile pushed on stack, then its log-out row tapped.
    void logOutFromProfileOn(const std::shared_ptr<platform::ui::NavigationController>& stack) {
        std::shared_ptr<MyProfileViewController> profile;
        robot().onMain([&] {
            profile = platform::ui::ViewController::create<MyProfileViewController>();
            stack->push(profile, true);
        });
        robot().drain();
        snapshot("profile-on-root.png");
        ASSERT_TRUE(robot().tapRow(profile->tableView(), {MyProfileViewController::Info, 1}));
        robot().onMain([&] { EXPECT_NE(stack->topViewController(), profile) << "the profile pops"; });
    }

    // The side menu of this Device.
    std::shared_ptr<MyLateralMenuViewController> menu() {
        std::shared_ptr<MyLateralMenuViewController> shown;
        robot().onMain([&] { shown = MyLateralMenuViewController::instance(); });
        return shown;
    }

    void publishVersion(const nlohmann::json& value) {
        EXPECT_FALSE(server().setValue("test_marsek/public/APP_MIN_VERSION_ALLOWED", value));
        world_.drain();
    }

    std::shared_ptr<platform::ui::ViewController> root() {
        std::shared_ptr<platform::ui::ViewController> shown;
        robot().onMain([&] { shown = MyAppDelegate::instance()->mainViewController(); });
        return shown;
    }
    std::shared_ptr<MyAppTabBarController> tabBar() { return std::dynamic_pointer_cast<MyAppTabBarController>(root()); }
    std::shared_ptr<platform::ui::SideMenuController> container() {
        return std::dynamic_pointer_cast<platform::ui::SideMenuController>(root());
    }
    // What the root presents, or nothing.
    std::shared_ptr<platform::ui::ViewController> presented() {
        std::shared_ptr<platform::ui::ViewController> shown;
        robot().onMain([&] {
            if (auto r = MyAppDelegate::instance()->mainViewController()) shown = r->presentedViewController();
        });
        return shown;
    }
    // The log-in screen at the bottom of the stack the root presents, or nothing.
    std::shared_ptr<MyLoginViewController> loginScreen() {
        std::shared_ptr<MyLoginViewController> shown;
        robot().onMain([&] {
            if (auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented())) {
                if (!stack->viewControllers().empty()) {
                    shown = std::dynamic_pointer_cast<MyLoginViewController>(stack->viewControllers().front());
                }
            }
        });
        return shown;
    }

    // The stand-in counters, installed in place of the data layer's.
    std::shared_ptr<StandInCounters> standInCounters() {
        auto counters = std::make_shared<StandInCounters>();
        robot().onMain([&] { MyTandivo::dataManager().setUnreadMessageManager(counters); });
        return counters;
    }
    // A recount as the counters announce it (from a background queue, as theirs do).
    void announceRecount() {
        robot().onMain([&] {
            world_.world().globalQueue(platform::Priority::Background).async([] {
                platform::NotificationCenter::current().post(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
            });
        });
        robot().drain();
    }

    platform::cloud::DatabaseServer& server() { return world_.world().shared<platform::cloud::DatabaseServer>(); }
    platform::Device& phone() { return *phone_; }
    UiRobot& robot() { return *robot_; }
    void snapshot(const std::string& name) { snapshots_.snapshot(robot(), name); }

    platform::LogCapture log_;
    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};

private:
    void closePhone() {
        robot_.reset();
        scope_.reset();
        phone_.reset();
    }

    std::string name_;
    std::shared_ptr<platform::Device> phone_;
    std::optional<platform::DeviceScope> scope_;
    std::unique_ptr<UiRobot> robot_;
    SnapshotFolder snapshots_;
};

}  // namespace tandivo::test
