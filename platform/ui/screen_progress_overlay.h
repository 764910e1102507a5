#pragma once
// The progress overlay a screen carries as its own (the application's screens and the PDF document
// viewer): its overlay and its pending show timer, shown and hidden with the screen's operations. The immediate form shows a fresh overlay at once (and its fade-in
// again after 0.3 s); the deferred form shows one kept overlay only when 0.3 s have passed, so that a
// shorter operation never shows it. Owned by its screen; a show timer still pending when the screen goes
// finds it gone and does nothing. Main queue only.
#include <memory>
#include <string>

namespace platform::ui {

class ProgressOverlay;
class Timer;
class View;

class ScreenProgressOverlay {
public:
    enum class Form { Immediate, Deferred };
    static constexpr int64_t kShowDelayMs = 300;
    static constexpr float kHideFadeSeconds = 0.3f;

    // fixedText is what showHUD() without a text shows.
    explicit ScreenProgressOverlay(Form form = Form::Immediate, std::string fixedText = "");
    ScreenProgressOverlay(const ScreenProgressOverlay&) = delete;
    ScreenProgressOverlay& operator=(const ScreenProgressOverlay&) = delete;

    // Shows the overlay over screenView with text.
    void showHUD(View& screenView, const std::string& text);
    void showHUD(View& screenView) { showHUD(screenView, fixedText_); }
    // The overlay's fade-in once more (the timer's target).
    void showHudNow();
    void hideHUD() { hideHUDWithDuration(kHideFadeSeconds); }
    // Drops the pending timer and hides the overlay, with its fade unless seconds is 0. Harmless when
    // nothing was shown.
    void hideHUDWithDuration(float seconds);

    std::shared_ptr<ProgressOverlay> hud() const { return hud_; }
    bool showPending() const { return timer_ != nullptr; }

private:
    void restartTimer();

    Form form_;
    std::string fixedText_;
    std::shared_ptr<ProgressOverlay> hud_;
    std::shared_ptr<Timer> timer_;
    // Expires with this object; the timer's block checks it before calling back.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace platform::ui
