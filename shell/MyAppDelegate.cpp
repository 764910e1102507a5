/*
 * Runs the launch in two stages and then answers the application's callbacks. The first stage
 * shows a placeholder root and starts a timer; the second registers the delegate, subscribes to
 * push messages, configures the data layer, builds the real root and covers it with the log-in.
 * Push messages enter through one observer, which drops those of abandoned topics and hands the
 * rest to the handler that fits their content and the application's state. Callbacks given to the
 * push services and the timer hold the delegate weakly.
 */
#include "shell/MyAppDelegate.h"

#include <nlohmann/json.hpp>

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/cloud/push/client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "shell/DeviceSingleton.h"
#include "shell/LaunchScreenViewController.h"
#include "shell/LoginCover.h"
#include "shell/MyAppTabBarController.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MySystem.h"
#include "shell/RotatingViewer.h"

namespace tandivo {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

constexpr const char* kMessageIdKey = "gcm.message_id";
constexpr size_t kFingerprintLength = 8;

// The keys of a payload, never its values: a message's text may be among them.
std::string keysOf(const nlohmann::json& payload) {
    std::string keys;
    if (!payload.is_object()) return keys;
    // The separator goes before each key but the first: keys "a" and "b" give "a, b". Anything but
    // an object gives an empty text.
    for (const auto& [key, value] : payload.items()) keys += (keys.empty() ? "" : ", ") + key;
    return keys;
}

void logPayload(const nlohmann::json& payload) {
    // The type is tested before get, which would throw on an id that is not a string.
    if (payload.is_object() && payload.contains(kMessageIdKey) && payload[kMessageIdKey].is_string()) {
        platform::systemLog("Message ID: " + payload[kMessageIdKey].get<std::string>());
    }
    platform::systemLog("Payload keys: " + keysOf(payload));
}

bool showsViewer(const std::shared_ptr<ViewController>& screen) {
    return screen && MyAppDelegate::isRotatingViewer(*screen);
}

}  // namespace

std::shared_ptr<MyAppDelegate> MyAppDelegate::instance() {
    return DeviceSingleton<MyAppDelegate>::get([] { return std::make_shared<MyAppDelegate>(); });
}

bool MyAppDelegate::applicationDidFinishLaunchingWithOptions(std::function<void()> launched) {
    platform::assertMainQueue("MyAppDelegate::applicationDidFinishLaunchingWithOptions");
    // Kept until the second stage, since this method returns before the timer fires.
    launched_ = std::move(launched);
    auto& application = platform::ui::Application::current();
    application.mainWindow()->setRootViewController(ViewController::create<LaunchScreenViewController>());
    // The launch screen stays up on a timer: the main queue keeps serving while it waits.
    std::weak_ptr<MyAppDelegate> weak = shared_from_this();
    // The timer is held in a member for the length of the wait; if the delegate goes away first,
    // the callback finds nothing to lock and the launch stops there.
    launchWait_ = platform::ui::Timer::schedule(kLaunchScreenMs, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->finishLaunching();
    });
    return true;
}

void MyAppDelegate::finishLaunching() {
    launchWait_.reset();
    auto self = shared_from_this();
    // Makes this object the one instance() answers, even if it was created directly or another was
    // stored before.
    DeviceSingleton<MyAppDelegate>::slot() = self;
    auto& application = platform::ui::Application::current();
    application.setDelegate(std::weak_ptr<MyAppDelegate>(self));
    // The World's services are the application's cloud: nothing to configure on this side of them.
    std::weak_ptr<MyAppDelegate> weak = self;
    auto& push = platform::Device::current().shared<platform::cloud::PushClient>();
    // The returned subscription is kept in a member so that observing lasts as long as the
    // delegate.
    pushMessages_ = push.observeMessages([weak](const platform::cloud::PushMessage& message) {
        if (auto delegate = weak.lock()) delegate->receivePushMessage(message);
    });
    MyTandivo::configure();
    push.registrationToken([weak](const platform::Result<std::string>& token) {
        auto delegate = weak.lock();
        // A failed token request is passed over silently here; only a token that arrived is
        // announced and handed to the push manager.
        if (delegate && token.ok()) delegate->messagingDidReceiveRegistrationToken(*token.value);
    });
    // This is the device token, reported apart from the messaging service's token above; either
    // outcome is only logged.
    MyTandivo::pushManager().registerForPushNotifications([weak](const platform::Result<std::string>& deviceToken) {
        auto delegate = weak.lock();
        if (!delegate) return;
        if (deviceToken.ok()) {
            delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*deviceToken.value);
        } else {
            delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(*deviceToken.error);
        }
    });
    mainViewController_ = makeRoot();
    window_ = application.mainWindow();
    window_->setRootViewController(mainViewController_);
    window_->setTintColor(MyUtils::colorFromHexString("#74BD91"));
    window_->setBackgroundColor(platform::ui::Color::white());
    // Must follow the root's installation, as the log-in is presented over it. Force is set, so
    // the log-in is asked for even when a member is still logged in.
    LoginCover::showLoginScreen(*mainViewController_, true);
    // The exchange empties the member before the call, so the callback runs at most once and what
    // it captured is released afterwards.
    if (auto launched = std::exchange(launched_, nullptr)) launched();
}

// The menu comes from its shared instance, while its navigation stack and the container are made
// anew at each call. The container needs the menu's news stack to be built, so the menu can only
// be given the container afterwards.
std::shared_ptr<ViewController> MyAppDelegate::makeRoot() {
    if (!MySystem::withLateralMenu()) return ViewController::create<MyAppTabBarController>();
    auto menu = MyLateralMenuViewController::instance();
    auto menuStack = ViewController::create<NavigationController>(menu);
    auto container =
        ViewController::create<platform::ui::SideMenuController>(menu->screens().newsNavigationController, menuStack);
    menu->initWith(container);
    // The container sets up only the screen in front: the menu's badges and its log-out and version
    // observers must run before it is first opened.
    menu->loadViewIfNeeded();
    return container;
}

// Saves before the application may be suspended or ended, rather than waiting for a later moment.
void MyAppDelegate::willResignActive(platform::ui::Application&) { MyTandivo::coreDataManager().saveForced(); }

// A screen qualifies by its type alone: one derived from RotatingViewer, or the platform's PDF
// screen, which is named separately.
bool MyAppDelegate::isRotatingViewer(const ViewController& screen) {
    return dynamic_cast<const RotatingViewer*>(&screen) != nullptr ||
           dynamic_cast<const platform::ui::PdfDocumentViewController*>(&screen) != nullptr;
}

// Starts at the window's root and looks only at what it presents. A viewer found directly, at the
// top of a presented stack, or presented from that stack or its top allows landscape; everything
// else, including no root at all, stays portrait. A viewer lower in the stack does not count.
platform::ui::OrientationMask MyAppDelegate::supportedOrientations(platform::ui::Application&,
                                                                   platform::ui::Window& window) {
    const auto root = window.rootViewController();
    const auto presented = root ? root->presentedViewController() : nullptr;
    if (showsViewer(presented)) return platform::ui::kAllButUpsideDown;
    if (const auto stack = std::dynamic_pointer_cast<NavigationController>(presented)) {
        const auto top = stack->topViewController();
        // A screen inside the stack presents from the stack: what its top presents hangs from either.
        if (showsViewer(top) || (top && showsViewer(top->presentedViewController())) ||
            showsViewer(stack->presentedViewController())) {
            return platform::ui::kAllButUpsideDown;
        }
    }
    return platform::ui::kPortraitOnly;
}

// Sorts an arriving message: a dropped topic ends here, one with neither title nor body is a data
// message, and the others become a notification payload for the foreground or the background
// handler. A title alone is enough to count as a notification.
void MyAppDelegate::receivePushMessage(const platform::cloud::PushMessage& message) {
    // A topic given up at a log-out without network reaches the phone until the service hears of it: its
    // messages belong to the member who left.
    if (!message.topic.empty() && MyTandivo::pushManager().isDropped(message.topic)) {
        platform::systemLog("Dropped a message of channel " + message.topic + ", no longer followed on this phone");
        return;
    }
    // Works on a copy, with an empty object in place of data of another kind, because the keys
    // added below can't be set on an array or a plain value.
    nlohmann::json payload = message.data.is_object() ? message.data : nlohmann::json::object();
    if (message.title.empty() && message.body.empty()) return messagingDidReceiveMessage(message.messageId, payload);
    payload[kMessageIdKey] = message.messageId;
    // The nested braces build {"alert": {"title": ..., "body": ...}} and replace any "aps" the
    // data already carried.
    payload["aps"] = {{"alert", {{"title", message.title}, {"body", message.body}}}};
    if (platform::ui::Application::current().state() == platform::ui::Application::State::Active) {
        // No one waits for an answer on this path, so the completion is empty; the handlers test
        // it before calling, as an empty function would throw.
        userNotificationCenterWillPresentNotification(payload, {});
    } else {
        applicationDidReceiveRemoteNotification(payload, {});
    }
}

void MyAppDelegate::applicationDidReceiveRemoteNotification(
    const nlohmann::json& payload, const std::function<void(BackgroundFetchResult)>& completion) {
    logPayload(payload);
    if (completion) completion(BackgroundFetchResult::NewData);
}

void MyAppDelegate::userNotificationCenterWillPresentNotification(
    const nlohmann::json& payload, const std::function<void(PresentationOptions)>& completion) {
    logPayload(payload);
    // In the foreground nothing is shown: no banner, sound or badge.
    if (completion) completion(PresentationOptions::None);
}

void MyAppDelegate::userNotificationCenterDidReceiveNotificationResponse(const nlohmann::json& payload,
                                                                         const std::function<void()>& completion) {
    logPayload(payload);
    if (completion) completion();
}

void MyAppDelegate::messagingDidReceiveRegistrationToken(const std::string& token) {
    platform::systemLog("FCM registration token: " + fingerprint(token));
    // The full token goes to observers of this notification, whereas the log line above gets only
    // its fingerprint. Observers are told before the push manager takes the token.
    platform::NotificationCenter::current().post("FCMToken", {{"token", token}});
    MyTandivo::pushManager().initializePushToken(token);
}

void MyAppDelegate::messagingDidReceiveMessage(const std::string& messageId, const nlohmann::json& data) {
    platform::systemLog("Received data message: " + messageId + "; keys: " + keysOf(data));
}

void MyAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
    platform::systemLog("APNs device token retrieved: " + fingerprint(deviceToken));
}

void MyAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const platform::Error& error) {
    platform::systemLog("Unable to register for remote notifications: " + error.text());
}

// The application's main window, which the launch keeps as window_: a screen shown before or without the
// launch (a composer opened from any screen) switches the same window.
void MyAppDelegate::resetWindowColor() {
    platform::ui::Application::current().mainWindow()->setTintColor(platform::ui::Color::black());
}

void MyAppDelegate::setWindowColor() {
    platform::ui::Application::current().mainWindow()->setTintColor(platform::ui::Color::white());
}

// Gives "sha256:" and the first 8 hex digits of the hash, so equal tokens can be matched across
// log lines without showing them. Different tokens may in rare cases share a fingerprint, so it
// must not serve as a key.
std::string MyAppDelegate::fingerprint(const std::string& token) {
    if (token.empty()) return "(none)";
    return "sha256:" + platform::media::crypto::sha256Hex(token).substr(0, kFingerprintLength);
}

}  // namespace tandivo
