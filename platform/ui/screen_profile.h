#pragma once
// The measures of the simulated device, in points: the whole screen and the bars every screen lays out
// around, for a phone (the default) or a tablet. One per Application; plain value.
#include "platform/ui/bar_heights.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

struct ScreenProfile {
    double width = 375;
    double height = 667;
    double scale = 2;  // pixels per point in snapshots
    double statusBarHeight = kStatusBarHeight;
    double navigationBarHeight = kNavigationBarHeight;
    double tabBarHeight = 49;
    double keyboardHeight = 216;
    bool tablet = false;

    Rect bounds() const { return {0, 0, width, height}; }

    static ScreenProfile phone() { return {}; }
    static ScreenProfile tabletProfile() {
        ScreenProfile profile;
        profile.width = 768;
        profile.height = 1024;
        profile.keyboardHeight = 313;
        profile.tablet = true;
        return profile;
    }
};

}  // namespace platform::ui
