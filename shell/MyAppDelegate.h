#pragma once
// The application's delegate: the launch (the launch screen for kLaunchScreenMs of World time, then the
// data layer, push registration, the root in the decided mode under a window tinted "#74BD91", and the
// log-in screen over it), the store saved when the application goes inactive, the push and notification
// callbacks (logged without tokens or payload values; nothing shown in the foreground), the rule that only
// a presented viewer may turn to landscape, and the window tint switches. One per Device (instance()),
// living as long as it; main queue only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/application_delegate.h"

namespace platform::cloud {
struct PushMessage;
}
namespace platform::ui {
class Timer;
class ViewController;
class Window;
}  // namespace platform::ui

namespace tandivo {

class MyAppDelegate : public platform::ui::ApplicationDelegate, public std::enable_shared_from_this<MyAppDelegate> {
public:
    static constexpr int64_t kLaunchScreenMs = 3000;

    enum class BackgroundFetchResult { NewData, NoData, Failed };
    // How a notification that arrives in the foreground is presented; none: not at all.
    enum class PresentationOptions { None };

    // The Device's delegate, made when none was stored yet.
    static std::shared_ptr<MyAppDelegate> instance();

    // Shows the launch screen and answers true; after kLaunchScreenMs of World time the launch goes on (the
    // main queue is never held) and launched, when given, runs once the log-in screen is asked for.
    bool applicationDidFinishLaunchingWithOptions(std::function<void()> launched = {});

    // A new root in the decided mode: the side-menu container (news in front, the menu's view loaded) or
    // the tab bar.
    static std::shared_ptr<platform::ui::ViewController> makeRoot();

    std::shared_ptr<platform::ui::Window> window() const { return window_; }
    // The root: the side-menu container or the tab bar; none before the launch wait ends.
    std::shared_ptr<platform::ui::ViewController> mainViewController() const { return mainViewController_; }

    void willResignActive(platform::ui::Application&) override;
    platform::ui::OrientationMask supportedOrientations(platform::ui::Application&, platform::ui::Window& window) override;

    // Remote notifications and the push-messaging service's callbacks. Logs name a message by its id and
    // the keys of its payload, and a token by a short fingerprint.
    void applicationDidReceiveRemoteNotification(const nlohmann::json& payload,
                                                 const std::function<void(BackgroundFetchResult)>& completion);
    void userNotificationCenterWillPresentNotification(const nlohmann::json& payload,
                                                       const std::function<void(PresentationOptions)>& completion);
    void userNotificationCenterDidReceiveNotificationResponse(const nlohmann::json& payload,
                                                              const std::function<void()>& completion);
    void messagingDidReceiveRegistrationToken(const std::string& token);
    void messagingDidReceiveMessage(const std::string& messageId, const nlohmann::json& data);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const platform::Error& error);

    // The main window's tint: black, and white (not the launch's green) for the way back.
    void resetWindowColor();
    void setWindowColor();

    // A short, stable stand-in for a token in the log.
    static std::string fingerprint(const std::string& token);
    // Whether screen is one of the viewers that may turn.
    static bool isRotatingViewer(const platform::ui::ViewController& screen);

private:
    void finishLaunching();
    void receivePushMessage(const platform::cloud::PushMessage& message);

    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<platform::ui::ViewController> mainViewController_;
    std::shared_ptr<platform::ui::Timer> launchWait_;
    std::function<void()> launched_;
    platform::Subscription pushMessages_;
};

}  // namespace tandivo
