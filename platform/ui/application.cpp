/*
 * Keeps the state of one running application and moves it between lifecycle states, orientations
 * and screen sizes. Windows are made on demand, and allWindows gathers the live ones in level
 * order for the layout pass and for trait changes. Lifecycle calls step through the states in
 * between and tell the delegate after each change. Rotation and a new screen both end in
 * fitWindows, which needs the traits from before the change to see whether they differ.
 */
#include "platform/ui/application.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/device.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace platform::ui {

// Members are built in declaration order, so transitions_ does not exist yet when the keyboard and
// the alerts receive their reference; their constructors must not use it.
Application::Application(Device& device)
    : device_(device),
      keyboard_(std::make_unique<Keyboard>(*this)),
      alerts_(std::make_unique<ApplicationAlerts>(*this)),
      transitions_(device.mainQueue()) {}

// Defined here because the header only declares Keyboard and ApplicationAlerts, and unique_ptr
// needs their full types to delete them.
Application::~Application() = default;

Application& Application::current() { return Device::current().shared<Application>(); }

std::shared_ptr<Window> Application::makeWindow(int level) {
    auto window = std::make_shared<Window>(screen_.bounds(), level);
    window->setBackgroundColor(level == Window::kLevelMain ? Color::white() : Color::clear());
    return window;
}

std::shared_ptr<Window> Application::mainWindow() {
    assertMainQueue("Application::mainWindow");
    if (!mainWindow_) mainWindow_ = makeWindow(Window::kLevelMain);
    return mainWindow_;
}

std::shared_ptr<Window> Application::alertWindow() {
    assertMainQueue("Application::alertWindow");
    if (!alertWindow_) {
        alertWindow_ = makeWindow(Window::kLevelAlert);
        alertWindow_->setHidden(true);
    }
    return alertWindow_;
}

std::shared_ptr<Window> Application::makeOwnWindow(Rect frame, int level) {
    assertMainQueue("Application::makeOwnWindow");
    auto window = std::make_shared<Window>(frame, level);
    window->setHidden(true);
    // Drops entries of windows that have died, so the list does not grow with each banner shown.
    std::erase_if(ownWindows_, [](const auto& w) { return w.expired(); });
    ownWindows_.push_back(window);
    return window;
}

std::vector<std::shared_ptr<Window>> Application::allWindows() const {
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& w : {mainWindow_, alertWindow_}) {
        if (w) all.push_back(w);
    }
    for (const auto& weak : ownWindows_) {
        if (auto w = weak.lock()) all.push_back(std::move(w));
    }
    // Equal levels keep the order they were made in.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->level() < b->level(); });
    return all;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto shown = allWindows();
    std::erase_if(shown, [](const auto& w) { return w->hidden(); });
    return shown;
}

void Application::setFirstResponder(View* view) {
    auto old = firstResponder_.lock();
    if (old.get() == view) return;
    // Changed before the two callbacks, so they already find the new responder in place.
    firstResponder_ = view ? view->weak_from_this() : std::weak_ptr<View>();
    if (old) old->didResignFirstResponder();
    if (view) view->didBecomeFirstResponder();
    // Asks again instead of testing view, because a callback may have moved the focus or given it
    // up.
    if (firstResponder_.lock()) keyboard_->show();
    else keyboard_->hide();
}

void Application::setIconBadgeNumber(int number) {
    assertMainQueue("Application::setIconBadgeNumber");
    iconBadgeNumber_ = number;
}

void Application::openURL(const std::string& address, std::function<void(bool)> completion) {
    assertMainQueue("Application::openURL");
    openedURLs_.push_back(address);
    if (completion) device_.mainQueue().async([completion = std::move(completion)] { completion(true); });
}

void Application::resignActive() {
    assertMainQueue("Application::resignActive");
    // An application already inactive or in the background stays as it is, and the delegate hears
    // nothing.
    if (state_ != State::Active) return;
    state_ = State::Inactive;
    if (auto d = delegate_.lock()) d->willResignActive(*this);
}

void Application::enterBackground() {
    assertMainQueue("Application::enterBackground");
    // From Active this passes through Inactive first, so the delegate hears willResignActive
    // before didEnterBackground.
    resignActive();
    if (state_ == State::Background) return;
    state_ = State::Background;
    if (auto d = delegate_.lock()) d->didEnterBackground(*this);
}

void Application::enterForeground() {
    assertMainQueue("Application::enterForeground");
    if (state_ != State::Background) return;
    // Coming forward stops at Inactive; becomeActive makes the last step.
    state_ = State::Inactive;
    if (auto d = delegate_.lock()) d->willEnterForeground(*this);
}

void Application::becomeActive() {
    assertMainQueue("Application::becomeActive");
    // Does nothing unless in the background, in which case the delegate hears willEnterForeground
    // before didBecomeActive.
    enterForeground();
    if (state_ == State::Active) return;
    state_ = State::Active;
    if (auto d = delegate_.lock()) d->didBecomeActive(*this);
}

bool Application::rotate(Orientation orientation) {
    assertMainQueue("Application::rotate");
    auto window = mainWindow();
    // Without a live delegate only portrait is allowed.
    const OrientationMask allowed = [&] {
        auto d = delegate_.lock();
        return d ? d->supportedOrientations(*this, *window) : kPortraitOnly;
    }();
    if (!(allowed & maskOf(orientation))) return false;
    const TraitCollection previous = traitCollection();
    // Width and height swap only between portrait and landscape: 320 by 568 becomes 568 by 320,
    // while a turn from one landscape to the other keeps the size.
    if (isLandscape(orientation) != isLandscape(orientation_)) std::swap(screen_.width, screen_.height);
    orientation_ = orientation;
    fitWindows(previous);
    return true;
}

void Application::setScreen(ScreenProfile profile) {
    assertMainQueue("Application::setScreen");
    const TraitCollection previous = traitCollection();
    // The profile is taken as upright, so it is turned to match a device already held sideways.
    if (isLandscape(orientation_)) std::swap(profile.width, profile.height);
    screen_ = profile;
    fitWindows(previous);
}

TraitCollection Application::traitCollection() const {
    TraitCollection traits;
    traits.verticalSizeClass = isLandscape(orientation_) && !screen_.tablet ? SizeClass::Compact : SizeClass::Regular;
    return traits;
}

void Application::fitWindows(const TraitCollection& previous) {
    // Only the two shared windows follow the screen's size. Windows from makeOwnWindow keep their
    // frame, though they are still told of changed traits below.
    for (const auto& w : {mainWindow_, alertWindow_}) {
        if (w) w->setFrame(screen_.bounds());
    }
    if (traitCollection() == previous) return;
    for (const auto& w : allWindows()) w->notifyTraitsChanged(previous);
}

void Application::scheduleLayout() {
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    std::weak_ptr<Application> weak = weak_from_this();
    // The weak pointer lets a pass still queued when the application goes away do nothing.
    device_.mainQueue().async([weak] {
        if (auto self = weak.lock()) self->layoutNow();
    });
}

void Application::layoutNow() {
    assertMainQueue("Application::layoutNow");
    // Cleared before the pass, so a layout asked for while it runs queues another one instead of
    // being lost.
    layoutScheduled_ = false;
    for (const auto& w : allWindows()) w->layoutIfNeeded();
}

void Application::recordRefusal(PresentationRefusal refusal) { refusals_.push_back(std::move(refusal)); }

}  // namespace platform::ui
