#pragma once
// Fixtures of the shell's screens: a plain navigation stack (a root screen) onto which the screen under
// test is pushed as its callers push it, on a bare Device (ShellScreenTest) or on a Device with the data
// layer started and a member logged in (ProfileScreenTest); PNGs of main states into a temporary folder,
// or into $TANDIVO_SCREEN_SAMPLES when set.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"
#include "tests/support/ui/ui_test.h"
#include "tests/support/ui/ui_robot.h"
#include "tests/users/login_fixture.h"

namespace tandivo::test {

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
    // The screen as a PNG (checked to be written); kept in $TANDIVO_SCREEN_SAMPLES when set.
    void snapshot(const std::string& name) {
        EXPECT_EQ(robot_.snapshot(folder_.path() / name), std::nullopt) << name;
        if (const char* keep = std::getenv("TANDIVO_SCREEN_SAMPLES")) {
            EXPECT_EQ(robot_.snapshot(std::filesystem::path(keep) / name), std::nullopt) << name;
        }
    }

    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::NavigationController> navigation;

private:
    UiRobot& robot_;
    TempFolder folder_;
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

}  // namespace tandivo::test
