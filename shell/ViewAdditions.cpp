/*
 * Extends the toolkit's views through static functions alone. The frame setters share changeFrame,
 * and the delta and centring helpers are built on those setters and the single-precision getters.
 * Each call reads the view afresh, so it builds on the result of the one before. The rest stands
 * apart: fades and shakes that run as animations, an alert passed on to the application, and text
 * and colour helpers that touch no view.
 */
#include "shell/ViewAdditions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/view.h"

namespace tandivo {
namespace {

using platform::ui::Rect;

// Works on a copy of the frame, so the view sees the change only through the one setFrame at the
// end, with the fields that change leaves alone written back as they were.
void changeFrame(ViewAdditions::View& view, const std::function<void(Rect&)>& change) {
    Rect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

// The hexadecimal number at the start of text, up to the first other character (0 when none).
int leadingHex(std::string_view text) {
    // "FF" gives 15 * 16 + 15 = 255, and "1G" stops at the G and gives 1. Nothing guards against
    // overflow, so callers should pass short pieces; the colour parser passes two digits.
    int value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}

}  // namespace

void ViewAdditions::setFrameX(View& view, float x) { changeFrame(view, [&](Rect& f) { f.origin.x = x; }); }
void ViewAdditions::setFrameY(View& view, float y) { changeFrame(view, [&](Rect& f) { f.origin.y = y; }); }
void ViewAdditions::setFrameWidth(View& view, float width) { changeFrame(view, [&](Rect& f) { f.size.width = width; }); }
void ViewAdditions::setFrameHeight(View& view, float height) {
    changeFrame(view, [&](Rect& f) { f.size.height = height; });
}
// Despite its name this overload sets both coordinates, in two separate frame changes.
void ViewAdditions::setFrameX(View& view, float x, float y) {
    setFrameX(view, x);
    setFrameY(view, y);
}
void ViewAdditions::setFrameSize(View& view, float width, float height) {
    setFrameWidth(view, width);
    setFrameHeight(view, height);
}
// The delta setters go through the float getters, so the old value is rounded to single precision
// before the delta is added.
void ViewAdditions::setFrameDeltaX(View& view, float dx) { setFrameX(view, fx(view) + dx); }
void ViewAdditions::setFrameDeltaY(View& view, float dy) { setFrameY(view, fy(view) + dy); }
void ViewAdditions::setFrameDeltaW(View& view, float dw) { setFrameWidth(view, fw(view) + dw); }
void ViewAdditions::setFrameDeltaH(View& view, float dh) { setFrameHeight(view, fh(view) + dh); }
// Moves the centre, not the frame's origin, and keeps its vertical position.
void ViewAdditions::setCenterX(View& view, float x) { view.setCenter({x, view.center().y}); }
void ViewAdditions::setCenterDX(View& view, float dx) { setCenterX(view, cx(view) + dx); }
float ViewAdditions::fx(const View& view) { return static_cast<float>(view.frame().origin.x); }
float ViewAdditions::fy(const View& view) { return static_cast<float>(view.frame().origin.y); }
float ViewAdditions::fw(const View& view) { return static_cast<float>(view.frame().size.width); }
float ViewAdditions::fh(const View& view) { return static_cast<float>(view.frame().size.height); }
float ViewAdditions::cx(const View& view) { return static_cast<float>(view.center().x); }
float ViewAdditions::cy(const View& view) { return static_cast<float>(view.center().y); }
float ViewAdditions::getBoundsWidth(const View& view) { return static_cast<float>(view.bounds().size.width); }

// The result is an origin in the superview's coordinates, so it is the middle of the screen only
// if the superview starts at the screen's corner. A view 100 wide on a width of 375 gets x =
// 137.5.
void ViewAdditions::centerViewForScreenSize(View& view, platform::ui::Size size) {
    setFrameX(view, static_cast<float>((size.width - fw(view)) / 2), static_cast<float>((size.height - fh(view)) / 2));
}

void ViewAdditions::fadeToAlpha(View& view, float alpha, double seconds) {
    // Must come before the animation, or a fade-in would run on a hidden view. A fade-out hides
    // the view only in the completion, so that it stays visible while it fades.
    if (alpha > 0) view.setHidden(false);
    std::weak_ptr<View> weak = view.weak_from_this();
    // Seconds become whole milliseconds, 0.25 giving 250. Both closures hold the view weakly, so a
    // fade does not prolong its life.
    platform::ui::Animation::animate(
        static_cast<int64_t>(std::lround(seconds * 1000)),
        [weak, alpha] {
            if (auto shown = weak.lock()) shown->setAlpha(alpha);
        },
        [weak, alpha](bool) {
            auto shown = weak.lock();
            // The completion's flag is ignored: after a fade to 0 the view is hidden whatever it
            // says.
            if (shown && alpha == 0) shown->setHidden(true);
        });
}

void ViewAdditions::startShaking(View& view) {
    using platform::ui::LayerAnimation;
    // Swings by 180 / 128, about 1.4 degrees, to either side.
    view.addAnimation("iconShakeR", {"transform.rotation", std::numbers::pi / 128, -std::numbers::pi / 128, 100, true,
                                     LayerAnimation::kForever});
    view.addAnimation("iconShakeY", {"transform.translation.y", 1.0, -1.0, 200, true, LayerAnimation::kForever});
}

void ViewAdditions::stopShaking(View& view) { view.removeAllAnimations(); }

void ViewAdditions::printFrame(const View& view) {
    platform::systemLog(platform::format("x: %f, y: %f, w: %f, h: %f", {fx(view), fy(view), fw(view), fh(view)}));
}

void ViewAdditions::alertWithTitle(const std::string& title, const std::string& message) {
    platform::ui::Application::current().alerts().show(title, message);
}

void ViewAdditions::alertWithTitle(const std::string& title, const platform::Error& error) {
    alertWithTitle(title, error.description);
}

std::string ViewAdditions::timeAgo(int64_t dateMs) {
    // The absolute value makes a future date read like a past one.
    double x = std::fabs(static_cast<double>(platform::Device::current().nowMs() - dateMs)) / 1000.0;
    std::string unit = "seconds ago";
    // Each limit is strict and the fraction is carried on unrounded: 60 seconds stay "60 seconds
    // ago", while 5400 seconds become 90 minutes and then 1.5 hours.
    if (x > 60) {
        x /= 60;
        unit = "minutes ago";
        if (x > 60) {
            x /= 60;
            unit = "hours ago";
            if (x > 24) {
                x /= 24;
                unit = "days ago";
                if (x > 30) {
                    x /= 30;
                    unit = "months ago";
                    if (x > 12) {
                        x /= 12;
                        unit = "years ago";
                        if (x > 10) {
                            x /= 10;
                            unit = "decades ago";
                        }
                    }
                }
            }
        }
    }
    // Rounding happens only here, halves going up, so 1.5 hours reads "2 hours ago".
    return platform::format("%i %@", {static_cast<int64_t>(std::lround(static_cast<float>(x))), unit});
}

std::string ViewAdditions::getUUID() { return platform::media::crypto::randomUuid(platform::Device::current().world()); }

platform::ui::Color ViewAdditions::colorWithHexString(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // Upper case lets the one prefix test below accept "0x" as well as "0X".
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    std::string_view rest = upper;
    if (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
    if (rest.size() < 6) return platform::ui::Color::gray();
    if (rest.starts_with("0X")) rest.remove_prefix(2);
    // Checked again because the prefix counted towards the first test: "0XFF80" has six characters
    // but only four digits. "#0xFF8000" passes, as both prefixes are removed in turn.
    if (rest.size() != 6) return platform::ui::Color::gray();
    // "FF8000" gives 255 / 255 = 1, 128 / 255 = about 0.5 and 0, fully opaque.
    return {leadingHex(rest.substr(0, 2)) / 255.0, leadingHex(rest.substr(2, 2)) / 255.0,
            leadingHex(rest.substr(4, 2)) / 255.0, 1.0};
}

}  // namespace tandivo
