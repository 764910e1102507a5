/*
 * Lays out a message above a spinner and starts a repeating timer whose ticks run one check. A
 * check that finds the database manager calm records the first opening, stops the timer and
 * dismisses the screen.
 */
#include "shell/MyLoadingViewController.h"

#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/timer.h"

namespace tandivo {
namespace {
constexpr double kMargin = 24;
constexpr double kIndicatorSide = 40;
constexpr double kMessageHeight = 80;
}  // namespace

void MyLoadingViewController::viewDidLoad() {
    message_ = std::make_shared<platform::ui::Label>(platform::localizedString("strlocUpdatingFirstTime"));
    message_->setIdentifier("message");
    message_->setNumberOfLines(0);
    message_->setAlignment(platform::ui::TextAlignment::Center);
    indicator_ = std::make_shared<platform::ui::ActivityIndicator>();
    indicator_->setIdentifier("loadingIndicator");
    indicator_->startAnimating();
    view()->addSubview(message_);
    view()->addSubview(indicator_);
    // A set timerCC_ means polling is on, so loading the view again does not start a second timer.
    if (!timerCC_) {
        std::weak_ptr<MyLoadingViewController> weak =
            std::static_pointer_cast<MyLoadingViewController>(shared_from_this());
        // The queue keeps a repeating timer alive; once the screen is gone the next tick stops it.
        timerCC_ = platform::ui::Timer::schedule(kPollMs, true, [weak](platform::ui::Timer& timer) {
            auto self = weak.lock();
            if (!self) return timer.invalidate();
            self->checkUpdateEnded();
        });
    }
}

void MyLoadingViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double middle = bounds.height() / 2;
    // In a 320 by 480 view the middle is 240: the message spans 136 to 216, 24 above the spinner
    // at 240.
    message_->setFrame({kMargin, middle - kMessageHeight - kMargin, bounds.width() - 2 * kMargin, kMessageHeight});
    indicator_->setFrame({(bounds.width() - kIndicatorSide) / 2, middle, kIndicatorSide, kIndicatorSide});
}

void MyLoadingViewController::checkUpdateEnded() {
    platform::assertMainQueue("MyLoadingViewController::checkUpdateEnded");
    // The timer keeps running after this return, so the next tick asks again.
    if (!MyTandivo::dbManager().isCalm()) return;
    // Recorded before the dismissal, so code that runs as the screen below reappears finds it set.
    MyTandivo::setFirstOpeningDone();
    stopTimer();
    dismiss(true);
}

void MyLoadingViewController::stopTimer() {
    if (!timerCC_) return;
    timerCC_->invalidate();
    timerCC_.reset();
}

}  // namespace tandivo
