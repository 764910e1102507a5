/*
 * Keeps alerts in a first-in, first-out queue whose front element is the one on screen. show
 * appends an alert and presents it only when nothing else is queued. The alert's closer leads to
 * close, which removes the front and calls showFront, and that presents the next alert or hides
 * the window.
 */
#include "platform/ui/application_alerts.h"

#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace platform::ui {

ApplicationAlerts::ApplicationAlerts(Application& application) : application_(application) {}

void ApplicationAlerts::show(std::string title, std::string message) {
    assertMainQueue("ApplicationAlerts::show");
    auto alert = ViewController::create<AlertController>(std::move(title), std::move(message), AlertController::Style::Alert);
    alert->addAction({kButtonTitle, AlertAction::Style::Cancel, nullptr});
    std::weak_ptr<AlertController> weak = alert;
    // The alert is held weakly, so an alert that keeps its closer does not keep itself alive.
    alert->setCloser([this, weak](std::function<void()> then) {
        auto closing = weak.lock();
        if (!closing) return;
        close(*closing);
        // Runs in a later turn of the main queue, when the closed alert has already left the
        // queue.
        if (then) application_.device().mainQueue().async(std::move(then));
    });
    queue_.push_back(std::move(alert));
    if (queue_.size() == 1) showFront();
}

void ApplicationAlerts::showFront() {
    auto window = application_.alertWindow();
    if (queue_.empty()) {
        window->setHidden(true);
        return;
    }
    auto alert = queue_.front();
    window->setHidden(false);
    alert->beginAppearance(true, true);
    alert->view()->setFrame(window->bounds());
    window->addSubview(alert->view());
    std::weak_ptr<AlertController> weak = alert;
    application_.device().mainQueue().async([weak] {
        if (auto shown = weak.lock()) shown->endAppearance();
    });
}

void ApplicationAlerts::close(const AlertController& alert) {
    // A repeated close, or one for an alert that is not in front, changes nothing, so a waiting
    // alert is never dropped unseen.
    if (queue_.empty() || queue_.front().get() != &alert) return;
    // Keeps the alert alive past pop_front for the steps below.
    auto closing = queue_.front();
    queue_.pop_front();
    closing->beginAppearance(false, true);
    closing->view()->removeFromSuperview();
    closing->endAppearance();
    showFront();
}

}  // namespace platform::ui
