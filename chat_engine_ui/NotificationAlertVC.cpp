/*
 * Shows the banner view as a screen and wires its tap, close button and timed close to one closing
 * path. The view is created with the screen, but the motion exists only after viewDidLoad, so
 * showing and closing load the view first.
 */
#include "chat_engine_ui/NotificationAlertVC.h"

#include "chat_engine_ui/ChatUIManager.h"
#include "chat_engine_ui/NotificationAlertMotion.h"
#include "chat_engine_ui/NotificationAlertView.h"
#include "platform/foundation/log.h"
#include "platform/ui/button.h"
#include "platform/ui/tap_gesture_recognizer.h"

namespace tandivo::chat {

NotificationAlertVC::NotificationAlertVC() : alertView_(std::make_shared<NotificationAlertView>()) {}

// Defined here, where NotificationAlertMotion is complete, as unique_ptr needs to delete it.
NotificationAlertVC::~NotificationAlertVC() = default;

void NotificationAlertVC::loadView() { setView(alertView_); }

void NotificationAlertVC::viewDidLoad() {
    platform::systemLog("NotificationAlertVC loaded.");
    // shared_from_this requires the screen to be owned by a shared_ptr before its view loads. The
    // handlers hold it weakly because the screen owns the view that stores them.
    const std::weak_ptr<NotificationAlertVC> weak = std::static_pointer_cast<NotificationAlertVC>(shared_from_this());
    alertView_->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->handleSingleTap();
    }));
    alertView_->closeButton->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->closeAction();
    });
    // Starts just above the top edge, at y -60, so sliding to 0 brings it into sight.
    alertView_->setFrame({0, -kHeight, alertView_->frame().width(), kHeight});
    const std::weak_ptr<NotificationAlertView> shown = alertView_;
    motion_ = std::make_unique<NotificationAlertMotion>(
        kHeight,
        [shown](double y) {
            if (auto view = shown.lock()) {
                const auto frame = view->frame();
                view->setFrame({frame.minX(), y, frame.width(), frame.height()});
            }
        },
        [shown] {
            if (auto view = shown.lock()) view->setHidden(false);
        },
        [weak] {
            if (auto self = weak.lock()) self->animateClose();
        });
}

void NotificationAlertVC::animateShow() {
    loadViewIfNeeded();
    motion_->slideIn();
}

void NotificationAlertVC::animateClose() {
    loadViewIfNeeded();
    motion_->slideOut();
}

void NotificationAlertVC::closeAction() {
    platform::systemLog("Closing alert");
    animateClose();
}

void NotificationAlertVC::handleSingleTap() {
    platform::systemLog("View tapped!! Moving to conversation tab.");
    // Sliding out also cancels the pending timed close, so a tap is not followed by a second
    // slide.
    animateClose();
    ChatUIManager::selectChatTab();
}

void NotificationAlertVC::playSound() { alertView_->playSound(); }

}  // namespace tandivo::chat
