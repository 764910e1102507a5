#pragma once
// The measures of the simulated phone, in points: the whole screen and the bars every screen lays out
// around. One per Application; plain value.
#include "platform/ui/geometry.h"

namespace platform::ui {

struct ScreenProfile {
    double width = 375;
    double height = 667;
    double scale = 2;  // pixels per point in snapshots
    double statusBarHeight = 20;
    double navigationBarHeight = 44;
    double tabBarHeight = 49;
    double keyboardHeight = 216;

    Rect bounds() const { return {0, 0, width, height}; }
};

}  // namespace platform::ui
