#pragma once
// The screen that covers the log-in stack during a member's first opening on this Device: a fixed
// message, and a poll of the store once a second that, on the first calm answer, records the first
// opening as done and closes the screen. No time-out: only a calm store closes it. The poll stops with
// the screen, at its next tick at the latest. Presented full screen by the log-in or registration screen;
// main queue only.
#include <memory>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class ActivityIndicator;
class Label;
class Timer;
}  // namespace platform::ui

namespace tandivo {

class MyLoadingViewController : public platform::ui::ViewController {
public:
    static constexpr int64_t kPollMs = 1000;

    // One poll of the store's calm window.
    void checkUpdateEnded();
    bool polling() const { return timerCC_ != nullptr; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void stopTimer();

    std::shared_ptr<platform::ui::Label> message_;
    std::shared_ptr<platform::ui::ActivityIndicator> indicator_;
    std::shared_ptr<platform::ui::Timer> timerCC_;
};

}  // namespace tandivo
