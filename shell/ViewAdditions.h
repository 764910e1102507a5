#pragma once
// What every screen may do with a view beyond the toolkit: frame setters and getters in single precision,
// fades and the shake, and the class-level helpers: the application-wide one-button alert, the
// relative-time text, a new identifier and the colour parser. No instances, no state. Main queue only,
// except timeAgo, getUUID and colorWithHexString (any thread).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace platform::ui {
class View;
}

namespace tandivo {

class ViewAdditions {
public:
    ViewAdditions() = delete;
    using View = platform::ui::View;

    // Each keeps the rest of the frame.
    static void setFrameX(View& view, float x);
    static void setFrameY(View& view, float y);
    static void setFrameWidth(View& view, float width);
    static void setFrameHeight(View& view, float height);
    static void setFrameX(View& view, float x, float y);
    static void setFrameSize(View& view, float width, float height);
    static void setFrameDeltaX(View& view, float dx);
    static void setFrameDeltaY(View& view, float dy);
    static void setFrameDeltaW(View& view, float dw);
    static void setFrameDeltaH(View& view, float dh);
    static void setCenterX(View& view, float x);
    static void setCenterDX(View& view, float dx);
    static float fx(const View& view);
    static float fy(const View& view);
    static float fw(const View& view);
    static float fh(const View& view);
    static float cx(const View& view);
    static float cy(const View& view);
    static float getBoundsWidth(const View& view);
    // Moves the view to the middle of a screen of that size, keeping its size.
    static void centerViewForScreenSize(View& view, platform::ui::Size size);
    // Unhides for a positive alpha, animates to alpha, and hides at the end when alpha is 0.
    static void fadeToAlpha(View& view, float alpha, double seconds);
    // Two endless keyed animations ("iconShakeR", "iconShakeY") until stopShaking removes every animation.
    static void startShaking(View& view);
    static void stopShaking(View& view);
    // "x: %f, y: %f, w: %f, h: %f" to the system log.
    static void printFrame(const View& view);

    // The application-wide alert with one button "Ok"; returns at once, tells nobody when dismissed.
    static void alertWithTitle(const std::string& title, const std::string& message);
    static void alertWithTitle(const std::string& title, const platform::Error& error);
    // "<n> <unit> ago" of the distance (past or future) from now to the date: seconds, minutes, hours,
    // days, months (30 days), years (12 months) or decades.
    static std::string timeAgo(int64_t dateMs);
    // A new random identifier in its standard upper-case text form.
    static std::string getUUID();
    // "#RRGGBB", "RRGGBB" or "0XRRGGBB" (blanks around ignored); any other length is grey.
    static platform::ui::Color colorWithHexString(std::string_view text);
};

}  // namespace tandivo
