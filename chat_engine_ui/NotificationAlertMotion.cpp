#include "chat_engine_ui/NotificationAlertMotion.h"

#include "platform/ui/animation.h"
#include "platform/ui/timer.h"

namespace tandivo::chat {

NotificationAlertMotion::NotificationAlertMotion(double height, std::function<void(double y)> move,
                                                 std::function<void()> reveal, std::function<void()> timedClose)
    : height_(height), move_(std::move(move)), reveal_(std::move(reveal)), timedClose_(std::move(timedClose)) {}

// The last owner of the banner may let go of it anywhere, its Device's end among it: the close it armed
// ends on that Device, if it still runs.
NotificationAlertMotion::~NotificationAlertMotion() {
    if (animationTimer_) animationTimer_->end();
}

void NotificationAlertMotion::cancelTimer() {
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
}

void NotificationAlertMotion::slideIn() {
    cancelTimer();
    const uint64_t mine = ++*generation_;
    reveal_();
    const std::weak_ptr<uint64_t> generation = generation_;
    auto armed = [this, generation, mine](bool) {
        auto current = generation.lock();
        // Gone, or another slide came after this one: that one owns the close.
        if (!current || *current != mine) return;
        animationTimer_ = platform::ui::Timer::schedule(kShowMs, false, [close = timedClose_](platform::ui::Timer&) { close(); });
    };
    platform::ui::Animation::animate(kSlideInMs, [this] { move_(0); }, armed);
}

void NotificationAlertMotion::slideOut() {
    cancelTimer();
    ++*generation_;
    platform::ui::Animation::animate(kSlideOutMs, [this] { move_(-height_); });
}

}  // namespace tandivo::chat
