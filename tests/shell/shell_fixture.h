#pragma once
// Fixtures of the shell's screens: a plain navigation stack (a root screen) onto which the screen under
// test is pushed as its callers push it, on a bare Device (ShellScreenTest) or on a Device with the data
// layer started and a member logged in (ProfileScreenTest); the log-in stack presented over a plain root
// with the data layer configured and nobody logged in (LoginScreenTest); pictures of main states through
// SnapshotFolder.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"
#include "tests/support/ui/ui_test.h"
#include "tests/support/ui/ui_pngs.h"
#include "tests/support/ui/ui_robot.h"
#include "platform/ui/progress_overlay.h"
#include "shell/MyLoginViewController.h"
#include "shell/ScreenProgressOverlay.h"
#include "tests/users/login_fixture.h"

namespace tandivo::test {

// How many lines of the captured log hold fragment.
inline size_t logLinesWith(const platform::LogCapture& log, std::string_view fragment) {
    size_t count = 0;
    for (const std::string& line : log.lines()) count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

// Whether a screen's progress overlay shows.
inline bool overlayVisible(UiRobot& robot, ScreenProgressOverlay& overlay) {
    bool visible = false;
    robot.onMain([&] {
        auto hud = overlay.hud();
        visible = hud && !hud->hidden();
    });
    return visible;
}

// The application alert on the robot's screen as "title / message", or "" when none shows.
inline std::string shownAlertText(UiRobot& robot) {
    std::string text;
    robot.onMain([&] {
        if (auto alert = robot.application().alerts().current()) text = alert->title() + " / " + alert->message();
    });
    return text;
}
// Closes the application alert on the robot's screen, if one shows.
inline void closeApplicationAlert(UiRobot& robot) {
    robot.onMain([&] {
        if (auto alert = robot.application().alerts().current()) alert->tapAction(0);
    });
    robot.drain();
}

// Types text over whatever the input under identifier holds, as one edit.
inline void retypeField(UiRobot& robot, const std::string& identifier, const std::string& text) {
    auto input = robot.find<platform::ui::TextInput>(identifier);
    ASSERT_TRUE(input);
    ASSERT_TRUE(robot.tap(identifier));
    robot.onMain([&] { input->setSelectedRange({0, input->length()}); });
    ASSERT_TRUE(robot.paste(identifier, text));
}

// Types e-mail and password into the log-in form on screen and taps the log-in button.
inline void logInByTaps(UiRobot& robot, const std::string& email, const std::string& password) {
    retypeField(robot, "usernameField", email);
    retypeField(robot, "passwordField", password);
    ASSERT_TRUE(robot.tap("loginButton"));
}

// A navigation stack with a plain root, installed as the main window's root, for a robot's Device.
class ScreenStack {
public:
    explicit ScreenStack(UiRobot& robot) : robot_(robot) {
        robot_.onMain([&] {
            root = platform::ui::ViewController::create<platform::ui::ViewController>();
            root->setTitle("Home");
            navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(root);
            robot_.application().mainWindow()->setRootViewController(navigation);
        });
        robot_.drain();
    }

    // Pushes screen (made on the main queue by make) and lets the transition end.
    template <class Make>
    auto push(Make make) {
        decltype(make()) screen;
        robot_.onMain([&] {
            screen = make();
            navigation->push(screen, true);
        });
        robot_.drain();
        return screen;
    }
    std::shared_ptr<platform::ui::ViewController> top() {
        std::shared_ptr<platform::ui::ViewController> shown;
        robot_.onMain([&] { shown = navigation->topViewController(); });
        return shown;
    }
    // The screen drawn; kept as a PNG when asked (SnapshotFolder).
    void snapshot(const std::string& name) { snapshots_.snapshot(robot_, name); }

    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::NavigationController> navigation;

private:
    UiRobot& robot_;
    SnapshotFolder snapshots_;
};

class ShellScreenTest : public UiTest {
public:
    ScreenStack stack{robot};
};

// A member ("ana@example.com", Ana Rossi of Turin) registered and logged in on the phone, with the
// data layer and the log-in start run on it as the application does.
class ProfileScreenTest : public LoginTest {
public:
    ProfileScreenTest() {
        bool started = false;
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const std::optional<platform::Error>& error) {
            EXPECT_FALSE(error) << error->text();
            started = true;
        });
        world_.drain();
        EXPECT_TRUE(started) << "the log-in start";
    }

    const std::string uid = loggedInMember("ana@example.com");
    UiRobot robot{world_, *current_};
    ScreenStack stack{robot};
};

// The log-in stack as the application puts it over its root: a navigation stack with the log-in screen
// at its bottom, presented full screen over a plain root screen of the test's own. The Device has the data
// layer configured as at launch and the published minimum version is this build's.
class LoginScreenTest : public LoginTest {
public:
    LoginScreenTest() {
        publishVersion(105);
        installRoot();
    }

    // A password the log-in form accepts (at most 15 characters).
    static constexpr const char* kFormPassword = "Pass-word-1234";

    // Registers an account with kFormPassword through the log-in manager and answers its uid.
    std::string registerAccount(const std::string& email) {
        return registerMember(email, "Ana", "GENERIC_ID", kFormPassword);
    }

    // The value of the minimum version node; null removes it.
    void publishVersion(const nlohmann::json& value) {
        EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
            "test_marsek/public/APP_MIN_VERSION_ALLOWED", value));
        // The Devices' version watches take it in.
        world_.drain();
    }

    // Presents a new log-in stack over the root and lets its appearance run.
    std::shared_ptr<MyLoginViewController> presentLogin() {
        std::shared_ptr<MyLoginViewController> made;
        robot().onMain([&] {
            made = platform::ui::ViewController::create<MyLoginViewController>();
            auto navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(made);
            navigation->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
            root->present(navigation, true);
        });
        robot().drain();
        return made;
    }

    void retype(const std::string& identifier, const std::string& text) { retypeField(robot(), identifier, text); }
    void logInWith(const std::string& email, const std::string& password) { logInByTaps(robot(), email, password); }

    // The application alert on screen as "title / message", or "" when none shows.
    std::string shownAlert() { return shownAlertText(robot()); }
    // Closes the application alert on screen.
    void closeAlert() { closeApplicationAlert(robot()); }
    // Whether the log-in stack still covers the root.
    bool loginStackShown() {
        bool shown = false;
        robot().onMain([&] { shown = root->presentedViewController() != nullptr; });
        return shown;
    }

    // The application starts again on the same data folder, with a new root.
    void restartPhone() {
        robot_.reset();
        root.reset();
        restart("phone");
        publishVersion(105);
        installRoot();
    }
    // Another phone of the same World becomes the one under test.
    void usePhone(const std::string& name) {
        robot_.reset();
        root.reset();
        start(name);
        installRoot();
    }

    UiRobot& robot() { return *robot_; }
    void snapshot(const std::string& name) { snapshots_.snapshot(robot(), name); }

    std::shared_ptr<platform::ui::ViewController> root;

private:
    void installRoot() {
        robot_ = std::make_unique<UiRobot>(world_, *current_);
        robot().onMain([&] {
            root = platform::ui::ViewController::create<platform::ui::ViewController>();
            root->setTitle("Home");
            robot().application().mainWindow()->setRootViewController(root);
        });
        robot().drain();
    }

    std::unique_ptr<UiRobot> robot_;
    SnapshotFolder snapshots_;
};

}  // namespace tandivo::test
