#pragma once
// What the application's own delegate hears from its Application: the lifecycle moves and the question of
// which orientations a window may take. Held weakly by the Application; called on the main queue.
#include "platform/ui/orientation.h"

namespace platform::ui {

class Application;
class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual OrientationMask supportedOrientations(Application&, Window&) { return kPortraitOnly; }
};

}  // namespace platform::ui
