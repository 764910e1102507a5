#pragma once
// An application delegate that lets the main window take every orientation but upside down, for tests
// that turn the Device.
#include "platform/ui/application_delegate.h"

namespace tandivo::test {

class AnyOrientation : public platform::ui::ApplicationDelegate {
public:
    platform::ui::OrientationMask supportedOrientations(platform::ui::Application&, platform::ui::Window&) override {
        return platform::ui::kAllButUpsideDown;
    }
};

}  // namespace tandivo::test
