/*
 * Keeps a front screen and a menu as children of one container and switches between them through
 * the application's transition queue. Each public call hands the queue a pair of closures: the
 * first changes the state and begins the appearance calls, the second ends them. menuShown_ ties
 * the rest together, since layoutChildren turns it into an offset and visibleChildren into the
 * list of screens on show. The state may change before any view is loaded, so the closures check
 * isViewLoaded before they touch the view or closeCover_, which loadView makes.
 */
#include "platform/ui/side_menu_controller.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"

namespace platform::ui {

SideMenuController::SideMenuController(std::shared_ptr<ViewController> front, std::shared_ptr<ViewController> left)
    : front_(std::move(front)), left_(std::move(left)) {}

void SideMenuController::didCreate() {
    // The parent checks make this repeatable: loadView calls it again, and a child that was
    // already added is skipped.
    if (front_ && front_->parent().get() != this) addChild(front_);
    if (left_ && left_->parent().get() != this) addChild(left_);
}

void SideMenuController::loadView() {
    didCreate();
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::white());
    closeCover_ = std::make_shared<Control>();
    closeCover_->setIdentifier("sideMenuCover");
    closeCover_->setHidden(true);
    // Held weakly because the controller owns the cover and the cover holds this action; a strong
    // capture would close a cycle and neither would be freed.
    std::weak_ptr<SideMenuController> weak = std::static_pointer_cast<SideMenuController>(shared_from_this());
    closeCover_->addAction(ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->showFront(true);
    });
    setView(std::move(view));
    installViews();
}

void SideMenuController::installViews() {
    // Back to front: the menu, the front screen, the cover that closes the menu.
    if (left_) view()->insertSubview(left_->view(), 0);
    // Index 1 is just above the menu's view; without a menu the front is the bottom view.
    if (front_) view()->insertSubview(front_->view(), left_ ? 1 : 0);
    view()->insertSubview(closeCover_, view()->subviews().size());
    removeChildViewsExcept({front_.get(), left_.get()});
    view()->setNeedsLayout();
}

void SideMenuController::prepareChildrenForAppearance() { installViews(); }

void SideMenuController::showLeft(bool animated) {
    assertMainQueue("SideMenuController::showLeft");
    setMenuShown(true, animated);
}

void SideMenuController::showFront(bool animated) {
    assertMainQueue("SideMenuController::showFront");
    setMenuShown(false, animated);
}

void SideMenuController::setMenuShown(bool shown, bool animated) {
    auto self = std::static_pointer_cast<SideMenuController>(shared_from_this());
    Application::current().transitions().run({
        shown ? "show menu" : "show front",
        [self, shown, animated]() {
            // Compared when the step starts, not when it is asked for, so of two showLeft calls in
            // a row the second finds the menu shown and makes no second appearance call.
            if (self->menuShown_ == shown) return TransitionQueue::Start::Done;
            self->menuShown_ = shown;
            if (self->isViewLoaded()) {
                self->closeCover_->setHidden(!shown);
                self->view()->setNeedsLayout();
            }
            // The new state stands even without a menu or off screen; only the appearance calls
            // are left out. The closing closure uses left_ unchecked, so a null left_ must end
            // here.
            if (!self->left_ || !self->onScreen()) return TransitionQueue::Start::Done;
            self->left_->beginAppearance(shown, animated);
            return TransitionQueue::Start::Started;
        },
        [self]() { self->left_->endAppearance(); },
    });
}

void SideMenuController::setFront(std::shared_ptr<ViewController> front, bool animated) {
    assertMainQueue("SideMenuController::setFront");
    if (!front) return;
    auto self = std::static_pointer_cast<SideMenuController>(shared_from_this());
    // A shared cell, since the first closure fills it when the swap starts and the second reads it
    // when the swap ends.
    auto old = std::make_shared<std::shared_ptr<ViewController>>();
    Application::current().transitions().run({
        "front swap",
        [self, front, old, animated]() {
            if (front == self->front_) return TransitionQueue::Start::Done;
            *old = self->front_;
            if (*old) (*old)->removeFromParent();
            self->front_ = front;
            self->addChild(front);
            // Off screen there is nothing to animate: the old view goes at once, the new one is
            // put in place if the container is loaded, and neither screen gets appearance calls.
            if (!self->isViewLoaded() || !self->onScreen()) {
                if (*old && (*old)->isViewLoaded()) (*old)->view()->removeFromSuperview();
                if (self->isViewLoaded()) self->installViews();
                return TransitionQueue::Start::Done;
            }
            if (*old) (*old)->beginAppearance(false, animated);
            front->beginAppearance(true, animated);
            // The new front goes over the old one until the swap ends.
            self->view()->insertSubview(front->view(), self->view()->subviews().size() - 1);
            self->view()->setNeedsLayout();
            return TransitionQueue::Start::Started;
        },
        [self, front, old]() {
            if (*old) {
                (*old)->endAppearance();
                // If the old screen has become the front again by now, its view must stay.
                if ((*old)->isViewLoaded() && *old != self->front_) (*old)->view()->removeFromSuperview();
            }
            front->endAppearance();
        },
    });
    // A step of its own after the swap; with the menu already closed it stops at the menuShown_
    // check.
    showFront(animated);
}

std::vector<std::shared_ptr<ViewController>> SideMenuController::visibleChildren() const {
    std::vector<std::shared_ptr<ViewController>> visible;
    if (front_) visible.push_back(front_);
    if (left_ && menuShown_) visible.push_back(left_);
    return visible;
}

void SideMenuController::layoutChildren() {
    const Rect bounds = view()->bounds();
    const double offset = menuShown_ ? kRevealWidth : 0;
    if (left_) {
        left_->view()->setFrame({0, 0, kRevealWidth, bounds.height()});
        left_->view()->setHidden(!menuShown_);  // covered by the front anyway
    }
    // Goes through the subviews instead of using front_ alone, because during a swap the old
    // front's view is still here and has to move with the new one. The front keeps its full width:
    // in a 320 wide container with the menu shown it starts at 260, and the cover takes the
    // remaining 60.
    for (const auto& child : view()->subviews()) {
        auto owner = child->owningController();
        if (owner && owner != left_) child->setFrame({offset, 0, bounds.width(), bounds.height()});
    }
    closeCover_->setFrame({offset, 0, bounds.width() - offset, bounds.height()});
}

}  // namespace platform::ui
