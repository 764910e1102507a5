#pragma once
// The fixture of screen tests: a TestWorld, one Device ("phone") with its Application, and a robot on it.
// Screen code runs inside onMain(...), as the Device's main queue.
#include <functional>

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

class UiTest : public ::testing::Test {
public:
    void onMain(const std::function<void()>& fn) { device.runAsMain(fn); }
    platform::ui::Application& application() { return device.shared<platform::ui::Application>(); }
    // A new T installed as the main window's root, settled.
    template <class T>
    std::shared_ptr<T> showAsRoot() {
        std::shared_ptr<T> made;
        onMain([&] {
            made = platform::ui::ViewController::create<T>();
            application().mainWindow()->setRootViewController(made);
        });
        robot.drain();
        return made;
    }

    TestWorld world;
    platform::Device& device = world.device("phone");
    UiRobot robot{world, device};
};

}  // namespace tandivo::test
