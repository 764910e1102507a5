/*
 * Shows and hides one screen's progress overlay, with a 300 ms timer in between. showHUD puts the
 * overlay up, sets its text and starts the timer; when that fires, showHudNow fades in the overlay
 * kept in hud_. Hiding drops the timer first, so no late fade-in follows it.
 */
#include "platform/ui/screen_progress_overlay.h"

#include "platform/runtime/device.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/timer.h"

namespace platform::ui {

ScreenProgressOverlay::ScreenProgressOverlay(Form form, std::string fixedText)
    : form_(form), fixedText_(std::move(fixedText)) {}

void ScreenProgressOverlay::showHUD(View& screenView, const std::string& text) {
    assertMainQueue("ScreenProgressOverlay::showHUD");
    if (form_ == Form::Immediate) {
        if (hud_) ProgressOverlay::hideTopmostOn(screenView, false);
        hud_ = ProgressOverlay::showOn(screenView, false);
    } else if (!hud_) {
        hud_ = ProgressOverlay::showOn(screenView, false);
        // Hidden as soon as it is made: the timer's show brings it into sight.
        hud_->hide(false);
    }
    hud_->setText(text);
    restartTimer();
}

void ScreenProgressOverlay::showHudNow() {
    if (hud_) hud_->show(true);
}

void ScreenProgressOverlay::hideHUDWithDuration(float seconds) {
    assertMainQueue("ScreenProgressOverlay::hideHUDWithDuration");
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    // seconds only chooses between fading and not; its length goes no further.
    if (hud_) hud_->hide(seconds != 0);
}

void ScreenProgressOverlay::restartTimer() {
    // Each showHUD starts the delay over: a second one after 200 ms moves the fade-in to 500 ms.
    if (timer_) timer_->invalidate();
    timer_ = Timer::schedule(kShowDelayMs, false,
                                           [this, alive = std::weak_ptr<const bool>(alive_)](Timer&) {
                                               if (alive.expired()) return;
                                               timer_.reset();
                                               showHudNow();
                                           });
}

}  // namespace platform::ui
