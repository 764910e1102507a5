/*
 * Keeps a list of child controllers and one selected index, and shows the selected child's view
 * with a tab bar. A tap goes from the bar to userTappedTab, past the delegate and on to
 * setSelectedIndex, which changes the selection inside a queued transition. Changes to the tabs,
 * the selection or a tab's item go through refreshBar, which rebuilds the whole bar. The
 * controller must be owned by a shared_ptr, since these paths call shared_from_this.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"

namespace platform::ui {

TabBarController::TabBarController() = default;

void TabBarController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::white());
    bar_ = std::make_shared<TabBar>();
    bar_->setIdentifier("tabBar");
    view->addSubview(bar_);
    setView(std::move(view));
    // Tabs set before the view was loaded could not reach the bar, as refreshBar does nothing
    // without one; this call shows them.
    refreshBar();
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    loadViewIfNeeded();
    return bar_;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < static_cast<int>(tabs_.size()) ? tabs_[static_cast<size_t>(selected_)] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
    assertMainQueue("TabBarController::setViewControllers");
    std::erase(controllers, nullptr);
    auto previous = selectedViewController();
    const bool visible = onScreen();
    // The outgoing screen's disappearance begins before its view is taken out and ends after the
    // loop, so the two calls enclose the removal.
    if (previous && visible) previous->beginAppearance(false, false);
    for (const auto& old : tabs_) {
        if (old->isViewLoaded() && old->view()->superview() == (isViewLoaded() ? view() : nullptr)) old->view()->removeFromSuperview();
        // A dropped screen may live on elsewhere; without this, changes to its item would still
        // refresh this bar.
        old->tabBarItem().setOnChange(nullptr);
        old->removeFromParent();
    }
    if (previous && visible) previous->endAppearance();
    tabs_ = std::move(controllers);
    // Weak, because the controller owns its tabs and their items keep this callback; a strong
    // pointer would form a cycle.
    std::weak_ptr<TabBarController> weak = std::static_pointer_cast<TabBarController>(shared_from_this());
    for (const auto& c : tabs_) {
        addChild(c);
        c->tabBarItem().setOnChange([weak] {
            if (auto self = weak.lock()) self->refreshBar();
        });
    }
    // The position is kept, not the screen: with 3 new tabs, index 4 becomes 2 and the initial -1
    // becomes 0. An empty list gives -1.
    selected_ = tabs_.empty() ? -1 : std::clamp(selected_, 0, static_cast<int>(tabs_.size()) - 1);
    refreshBar();
    if (auto now = selectedViewController(); now && visible) {
        installSelectedView();
        now->beginAppearance(true, false);
        now->endAppearance();
    }
}

void TabBarController::setSelectedIndex(int index) {
    assertMainQueue("TabBarController::setSelectedIndex");
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
    auto self = std::static_pointer_cast<TabBarController>(shared_from_this());
    // Shared by the two callbacks: the start step stores the screen being left, and the finish
    // step needs it after selected_ has moved on.
    auto from = std::make_shared<std::shared_ptr<ViewController>>();
    Application::current().transitions().run({
        "tab change",
        [self, index, from]() {
            // Checked again because the tabs may have been replaced between the request and the
            // start of the transition.
            if (index >= static_cast<int>(self->tabs_.size())) return TransitionQueue::Start::Refused;
            *from = self->selectedViewController();
            self->selected_ = index;
            auto to = self->selectedViewController();
            self->refreshBar();
            // With the same tab, or with the controller off screen, no appearance calls are made.
            // Off screen only the old view is removed; prepareChildrenForAppearance installs the
            // new one later.
            if (*from == to || !self->onScreen()) {
                if (*from && *from != to && (*from)->isViewLoaded()) (*from)->view()->removeFromSuperview();
                if (self->isViewLoaded() && self->onScreen()) self->installSelectedView();
                return TransitionQueue::Start::Done;
            }
            if (*from) (*from)->beginAppearance(false, false);
            to->beginAppearance(true, false);
            self->installSelectedView();
            return TransitionQueue::Start::Started;
        },
        [self, from]() {
            auto to = self->selectedViewController();
            if (*from) {
                (*from)->endAppearance();
                // The selection is read afresh in this step, so a screen that is selected again by
                // now keeps its view.
                if (*from != to && (*from)->isViewLoaded()) (*from)->view()->removeFromSuperview();
            }
            if (to) to->endAppearance();
        },
    });
}

void TabBarController::userTappedTab(int index) {
    assertMainQueue("TabBarController::userTappedTab");
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
    // Held, like chosen, for the whole call, so that the controller and the screen outlive
    // whatever the delegate does to them.
    auto self = shared_from_this();
    auto chosen = tabs_[static_cast<size_t>(index)];
    auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldSelect(*this, *chosen)) return;
    // A tap on the current tab starts no tab change; it takes a navigation stack back to its root,
    // and the delegate is still told below.
    if (index == selected_) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(chosen)) nav->popToRoot(true);
    } else {
        setSelectedIndex(index);
    }
    if (delegate) delegate->didSelect(*this, *chosen);
}

bool TabBarController::tabBarHidden() const {
    if (barHiddenByScreen_) return true;
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    return nav && nav->hidesBottomBar();
}

void TabBarController::setTabBarHidden(bool hidden) {
    assertMainQueue("TabBarController::setTabBarHidden");
    barHiddenByScreen_ = hidden;
    // layoutChildren reads the flag, so a new pass moves both the bar and the content. Before
    // loading, storing the flag is enough.
    if (isViewLoaded()) view()->setNeedsLayout();
}

void TabBarController::refreshBar() {
    if (!bar_) return;
    std::vector<const TabBarItem*> items;
    for (const auto& c : tabs_) items.push_back(&c->tabBarItem());
    std::weak_ptr<TabBarController> weak = std::static_pointer_cast<TabBarController>(shared_from_this());
    // The bar belongs to this controller and keeps the callback, so the capture is weak here too.
    bar_->show(items, selected_, [weak](int index) {
        if (auto self = weak.lock()) self->userTappedTab(index);
    });
}

void TabBarController::installSelectedView() {
    if (auto selected = selectedViewController()) showChildView(*selected, bar_.get());
}

void TabBarController::prepareChildrenForAppearance() {
    installSelectedView();
    // Clears out views of tabs that are no longer selected, so that only the selected child's view
    // remains.
    removeChildViewsExcept({selectedViewController().get()});
}

std::vector<std::shared_ptr<ViewController>> TabBarController::visibleChildren() const {
    if (auto selected = selectedViewController()) return {selected};
    return {};
}

void TabBarController::layoutChildren() {
    const Rect bounds = view()->bounds();
    const double barHeight = Application::current().screen().tabBarHeight;
    const bool hidden = tabBarHidden();
    bar_->setHidden(hidden);
    bar_->setFrame({0, bounds.height() - barHeight, bounds.width(), barHeight});
    // In a 320 by 568 view with a bar of 49, the bar sits at y = 519 and the content is 519 high,
    // or 568 when the bar is hidden.
    const double contentHeight = bounds.height() - (hidden ? 0 : barHeight);
    for (const auto& child : view()->subviews()) {
        // Sizes the view of each controller found here, including one on its way out during a tab
        // change; views without an owning controller are passed over.
        if (child->owningController()) child->setFrame({0, 0, bounds.width(), contentHeight});
    }
}

}  // namespace platform::ui
