#pragma once
// The fixture of screen tests: a TestWorld, one Device ("phone") with its Application, and a robot on it.
// Screen code runs inside onMain(...), as the Device's main queue.
#include <functional>

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

class UiTest : public ::testing::Test {
public:
    void onMain(const std::function<void()>& fn) { device.runAsMain(fn); }
    platform::ui::Application& application() { return device.shared<platform::ui::Application>(); }
    // A new T installed as the main window's root (in a navigation stack of its own when asked), settled.
    template <class T>
    std::shared_ptr<T> showAsRoot(bool inNavigation = false) {
        std::shared_ptr<T> made;
        onMain([&] {
            made = platform::ui::ViewController::create<T>();
            std::shared_ptr<platform::ui::ViewController> root = made;
            if (inNavigation) root = platform::ui::ViewController::create<platform::ui::NavigationController>(made);
            application().mainWindow()->setRootViewController(root);
        });
        robot.drain();
        return made;
    }

    TestWorld world;
    platform::Device& device = world.device("phone");
    UiRobot robot{world, device};
};

}  // namespace tandivo::test
