#pragma once
// What the window shows while the application launches: the application's name on its green. The
// application delegate installs it as the window's root for the launch wait; main queue only.
#include "platform/ui/view_controller.h"

namespace tandivo {

class LaunchScreenViewController : public platform::ui::ViewController {
protected:
    void viewDidLoad() override;
};

}  // namespace tandivo
