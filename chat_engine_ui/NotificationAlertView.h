#pragma once
// The in-app new-message banner ("notification_view"): the sender's picture, name and message text, one
// line each and cut at their end, with a close button. initViewWithHeight puts it in a window of its own
// just above the status bar, parked above the screen and hidden until the first show; it then slides in,
// closes by itself 4 s after it arrived, on its close button or on a tap, which also selects the host's
// chat tab. The factory makes the Device's one banner and keeps its window; main queue only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class SystemSound;
class Window;
}  // namespace platform::ui

namespace tandivo::chat {

class NotificationAlertMotion;

class NotificationAlertView : public platform::ui::View {
public:
    static constexpr const char* kSoundFile = "newnotif.caf";

    NotificationAlertView();
    ~NotificationAlertView() override;

    // Makes the banner's window (the main window's width, height h, above the status bar, parked at -h and
    // hidden) and answers it for its keeper; the banner only points at it.
    std::shared_ptr<platform::ui::Window> initViewWithHeight(double height);

    // The texts (and picture, or none) of a message, then slides in.
    void show(const std::string& message, const std::optional<platform::media::Image>& image, const std::string& sender,
              const std::string& title);
    void animateShow();
    void animateClose();
    void handleSingleTap();
    void closeAction();
    // Plays the bundle's "newnotif.caf"; nothing here calls it.
    void playSound();

    std::shared_ptr<platform::ui::ImageView> userImage;
    std::shared_ptr<platform::ui::Label> senderLabel;
    std::shared_ptr<platform::ui::Label> messageLabel;
    std::shared_ptr<platform::ui::Button> closeButton;
    std::weak_ptr<platform::ui::Window> myWindow;
    // The id of the sender of the message shown.
    std::string sender;
    const NotificationAlertMotion* motion() const { return motion_.get(); }

    void layoutSubviews() override;
    std::string kindName() const override { return "NotificationAlertView"; }

private:
    std::unique_ptr<NotificationAlertMotion> motion_;
    std::shared_ptr<platform::ui::SystemSound> sound_;
};

}  // namespace tandivo::chat
