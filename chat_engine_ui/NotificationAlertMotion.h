#pragma once
// How the new-message banner comes and goes: it slides down to y 0 in 0.5 s, and 4 s after it finished
// sliding in it slides back up to -height in 0.3 s, unless closed first. A new slide-in replaces the
// pending close of an earlier one, so each showing gets its full 4 s. Owned by the banner it moves (a
// window or a screen's view); its blocks hold nothing of it. Main queue only.
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {
class Timer;
}

namespace tandivo::chat {

class NotificationAlertMotion {
public:
    static constexpr int64_t kSlideInMs = 500;
    static constexpr int64_t kSlideOutMs = 300;
    static constexpr int64_t kShowMs = 4000;

    // move puts the banner at y; reveal unhides it before it slides in; timedClose runs when the 4 s end
    // (the owner's close, held weakly by the owner's block).
    NotificationAlertMotion(double height, std::function<void(double y)> move, std::function<void()> reveal,
                            std::function<void()> timedClose);
    ~NotificationAlertMotion();
    NotificationAlertMotion(const NotificationAlertMotion&) = delete;
    NotificationAlertMotion& operator=(const NotificationAlertMotion&) = delete;

    void slideIn();
    void slideOut();
    // The pending automatic close, nullptr when none.
    const std::shared_ptr<platform::ui::Timer>& animationTimer() const { return animationTimer_; }

private:
    void cancelTimer();

    double height_;
    std::function<void(double)> move_;
    std::function<void()> reveal_;
    std::function<void()> timedClose_;
    std::shared_ptr<platform::ui::Timer> animationTimer_;
    // Counts the slides, so a slide-in that finishes after a later slide only arms its timer when current.
    std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

}  // namespace tandivo::chat
