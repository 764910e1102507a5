#pragma once
// The new-message banner as a screen of its own: the banner's views as its view, sliding its own view's
// frame instead of a window, closing by itself, on its close button or on a tap as the banner does.
// Nothing in the application makes one; main queue only.
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class SystemSound;
}

namespace tandivo::chat {

class NotificationAlertMotion;
class NotificationAlertView;

class NotificationAlertVC : public platform::ui::ViewController {
public:
    static constexpr double kHeight = 60;

    NotificationAlertVC();
    ~NotificationAlertVC() override;

    void animateShow();
    void animateClose();
    void handleSingleTap();
    void closeAction();
    void playSound();

    std::shared_ptr<NotificationAlertView> alertView() const { return alertView_; }
    const NotificationAlertMotion* motion() const { return motion_.get(); }
    std::string sender;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<NotificationAlertView> alertView_;
    std::unique_ptr<NotificationAlertMotion> motion_;
};

}  // namespace tandivo::chat
