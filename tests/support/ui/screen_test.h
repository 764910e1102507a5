#pragma once
// The fixture of tests about screens and their transitions: UiTest plus a lifecycle log, recording
// screens that write into it, and helpers that install a root or wrap a screen in a navigation stack.
#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/recording_screen.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {

class ScreenTest : public UiTest {
public:
    // A recording screen titled label.
    std::shared_ptr<RecordingScreen> screen(const std::string& label) {
        std::shared_ptr<RecordingScreen> made;
        onMain([&] {
            made = platform::ui::ViewController::create<RecordingScreen>(label, log);
            made->setTitle(label);
        });
        return made;
    }
    std::shared_ptr<platform::ui::NavigationController> navigationWith(const std::shared_ptr<platform::ui::ViewController>& root) {
        std::shared_ptr<platform::ui::NavigationController> made;
        onMain([&] { made = platform::ui::ViewController::create<platform::ui::NavigationController>(root); });
        return made;
    }
    // Installs root as the main window's root, lets it settle and forgets what it logged.
    void install(const std::shared_ptr<platform::ui::ViewController>& root) {
        onMain([&] { application().mainWindow()->setRootViewController(root); });
        robot.drain();
        log->take();
    }

    std::shared_ptr<LifecycleLog> log = std::make_shared<LifecycleLog>();
};

}  // namespace tandivo::test
