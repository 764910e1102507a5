#pragma once
// The running application on one Device (Device::shared<Application>()): its windows by level (main,
// alert), the focus and the keyboard, the one-button application alerts, the icon badge, opened addresses,
// the application's lifecycle and orientation, the coalesced layout pass and the queue of screen
// transitions. Lives as long as its Device; main queue only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application_delegate.h"
#include "platform/ui/geometry.h"
#include "platform/ui/orientation.h"
#include "platform/ui/presentation_refusal.h"
#include "platform/ui/screen_profile.h"
#include "platform/ui/trait_collection.h"
#include "platform/ui/transition_queue.h"

namespace platform {
class Device;
}

namespace platform::ui {

class ApplicationAlerts;
class Keyboard;
class View;
class Window;

class Application : public std::enable_shared_from_this<Application> {
public:
    enum class State { Active, Inactive, Background };

    explicit Application(Device& device);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The Application of the current Device.
    static Application& current();
    Device& device() const { return device_; }
    const ScreenProfile& screen() const { return screen_; }
    // Makes this a device of another kind (a tablet); the windows take the new screen's size.
    void setScreen(ScreenProfile profile);

    // What this Device has: a camera (the image picker's camera source) and a mail account (the mail
    // composer). Both by default; tests turn them off.
    bool cameraAvailable() const { return cameraAvailable_; }
    void setCameraAvailable(bool available) { cameraAvailable_ = available; }
    bool canSendMail() const { return canSendMail_; }
    void setCanSendMail(bool can) { canSendMail_ = can; }

    // The window screens live in (made on first use, screen-sized, white) and the one above it that holds
    // application alerts. windows() lists the visible ones, bottom to top.
    std::shared_ptr<Window> mainWindow();
    std::shared_ptr<Window> alertWindow();
    std::vector<std::shared_ptr<Window>> windows() const;
    // A window of a screen's own (a banner over the status bar) at frame and level, hidden until shown.
    // The screen owns it; the Application lists it while it lives.
    std::shared_ptr<Window> makeOwnWindow(Rect frame, int level);

    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
    Keyboard& keyboard() { return *keyboard_; }
    // The one-button alerts shown above everything, outside the modal rules.
    ApplicationAlerts& alerts() { return *alerts_; }

    int iconBadgeNumber() const { return iconBadgeNumber_; }
    void setIconBadgeNumber(int number);
    // Records the address as opened and answers true on the next main-queue turn.
    void openURL(const std::string& address, std::function<void(bool)> completion = {});
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    State state() const { return state_; }
    // Lifecycle moves as the phone makes them; each tells the delegate.
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();

    Orientation orientation() const { return orientation_; }
    // Turns the device: the main window follows when its delegate allows the orientation. Answers whether
    // the window turned.
    bool rotate(Orientation orientation);
    // The traits the screens lay out for: a phone (not a tablet) turned sideways is vertically compact.
    // A change is told to every view of the windows (View::traitCollectionDidChange).
    TraitCollection traitCollection() const;

    // One layout pass over every window, queued once however often it is asked for.
    void scheduleLayout();
    void layoutNow();

    TransitionQueue& transitions() { return transitions_; }
    const std::vector<PresentationRefusal>& refusals() const { return refusals_; }
    void recordRefusal(PresentationRefusal refusal);

private:
    friend class View;
    // Makes view the first responder (nullptr: none) and shows or hides the keyboard to match.
    void setFirstResponder(View* view);
    std::shared_ptr<Window> makeWindow(int level);
    // Gives the windows the screen's size and tells their views when that changed the traits.
    void fitWindows(const TraitCollection& previous);
    // Every live window, visible or not, bottom to top.
    std::vector<std::shared_ptr<Window>> allWindows() const;

    Device& device_;
    ScreenProfile screen_;
    std::shared_ptr<Window> mainWindow_;
    std::shared_ptr<Window> alertWindow_;
    std::vector<std::weak_ptr<Window>> ownWindows_;
    std::weak_ptr<View> firstResponder_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<ApplicationAlerts> alerts_;
    std::weak_ptr<ApplicationDelegate> delegate_;
    State state_ = State::Active;
    Orientation orientation_ = Orientation::Portrait;
    int iconBadgeNumber_ = 0;
    bool cameraAvailable_ = true;
    bool canSendMail_ = true;
    std::vector<std::string> openedURLs_;
    bool layoutScheduled_ = false;
    TransitionQueue transitions_;
    std::vector<PresentationRefusal> refusals_;
};

}  // namespace platform::ui
