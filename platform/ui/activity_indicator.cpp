/*
 * Shows and hides a spinner and draws it as a ring of dots. Starting and stopping change the
 * animating state and the hidden flag together, while draw paints the same still picture whether
 * the spinner is animating or not.
 */
#include "platform/ui/activity_indicator.h"

#include <cmath>
#include <numbers>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"

namespace platform::ui {

ActivityIndicator::ActivityIndicator() : View(Rect{0, 0, 37, 37}) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicator::startAnimating() {
    assertMainQueue("ActivityIndicator::startAnimating");
    animating_ = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    assertMainQueue("ActivityIndicator::stopAnimating");
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    assertMainQueue("ActivityIndicator::setHidesWhenStopped");
    hidesWhenStopped_ = hides;
    // Takes effect at once: a stopped spinner appears or vanishes here, a running one stays
    // visible.
    setHidden(hides && !animating_);
}

void ActivityIndicator::draw(Canvas& canvas) const {
    View::draw(canvas);
    // Twelve spokes fading round the circle, as the phone's large spinner shows.
    const double cx = frame().width() / 2;
    const double cy = frame().height() / 2;
    const double radius = std::min(cx, cy);
    // In a 37 by 37 frame the radius is 18.5 and a dot 4.625 wide, its centre 13.875 from the
    // middle, so the ring stays inside the frame.
    const double dot = radius / 4;
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6;
        const double x = cx + std::cos(angle) * (radius - dot);
        const double y = cy + std::sin(angle) * (radius - dot);
        // Alpha climbs from a quarter of the colour's own at i = 0 to all of it at i = 11.
        canvas.fillEllipse({x - dot / 2, y - dot / 2, dot, dot}, color_.withAlpha(color_.a * (0.25 + 0.75 * i / 11.0)));
    }
}

}  // namespace platform::ui
