/*
 * Keeps a stack of child screens and shows the last one under a navigation bar. Push, pop and the
 * other stack changes all go through transition, which queues a function that computes the new
 * stack from the one in place when its turn comes. The start swaps the stack, adopts its screens,
 * refreshes the bar and begins the appearance calls; the end finishes them and releases the
 * removed screens. Each adopted screen's navigation item calls back into refreshBar, so edits to
 * it reach the bar.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

bool contains(const NavigationController::Stack& stack, const std::shared_ptr<ViewController>& c) {
    return std::find(stack.begin(), stack.end(), c) != stack.end();
}

constexpr int64_t kBarAnimationMs = 200;

}  // namespace

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    // Only stored here: adopt needs shared_from_this, which doesn't work inside a constructor.
    // didCreate does the adopting.
    if (root) stack_.push_back(std::move(root));
}

void NavigationController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::white());
    view->setClipsToBounds(true);
    bar_ = std::make_shared<NavigationBar>();
    bar_->setStatusBarHeight(Application::current().screen().statusBarHeight);
    bar_->setIdentifier("navigationBar");
    view->addSubview(bar_);
    setView(std::move(view));
    // Screens are adopted before the bar is first filled; adopt skips addChild for those that are
    // already children, so a repeated call adds none twice.
    didCreate();
    refreshBar();
}

void NavigationController::didCreate() {
    for (const auto& c : stack_) adopt(c);
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    loadViewIfNeeded();
    return bar_;
}

// What the top screen presents wins over what this controller presents; with neither, it is the
// top screen, or null on an empty stack.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    if (presentedViewController()) return presentedViewController();
    return top;
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
    if (controller->parent().get() != this) addChild(controller);
    // Weak, because this controller owns the screen, which owns the item holding the callback; a
    // strong pointer would keep them all alive in a circle.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    controller->navigationItem().setOnChange([weak] {
        if (auto self = weak.lock()) self->refreshBar();
    });
}

void NavigationController::release(const std::shared_ptr<ViewController>& controller) {
    // Checking isViewLoaded first avoids loading a view just to remove it, and the superview check
    // leaves alone a view that has since been placed elsewhere.
    if (controller->isViewLoaded() && controller->view()->superview() == view()) controller->view()->removeFromSuperview();
    controller->navigationItem().setOnChange(nullptr);
    controller->removeFromParent();
}

void NavigationController::push(std::shared_ptr<ViewController> controller, bool animated) {
    assertMainQueue("NavigationController::push");
    // A screen that has another parent is refused, but one that is already a child of this
    // controller and off the stack may be pushed.
    if (!controller || contains(stack_, controller) || (controller->parent() && controller->parent().get() != this)) {
        systemLog("NavigationController: refused to push a screen that is already shown");
        return;
    }
    transition([controller](const Stack& s) {
        Stack next = s;
        // Checked again because two pushes of the same screen can both pass the test above before
        // either starts; the second then leaves the stack as it is.
        if (!contains(next, controller)) next.push_back(controller);
        return next;
    }, animated, "push");
}

std::shared_ptr<ViewController> NavigationController::pop(bool animated) {
    assertMainQueue("NavigationController::pop");
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    transition([popped](const Stack& s) {
        Stack next = s;
        // Pops only the screen promised to the caller. If two pops are asked on A, B, C before the
        // first starts, both return C, and the second finds B on top and changes nothing.
        if (next.size() > 1 && next.back() == popped) next.pop_back();
        return next;
    }, animated, "pop");
    return popped;
}

bool NavigationController::userSwipedBack() {
    assertMainQueue("NavigationController::userSwipedBack");
    if (stack_.size() < 2) return false;
    // With no delegate, or one that is gone, the swipe is allowed.
    if (auto delegate = backSwipeDelegate_.lock(); delegate && !delegate->backSwipeShouldBegin(*this)) return false;
    return pop(true) != nullptr;
}

NavigationController::Stack NavigationController::popToRoot(bool animated) {
    assertMainQueue("NavigationController::popToRoot");
    // Also keeps front() from being called on an empty stack.
    if (stack_.size() < 2) return {};
    return popTo(stack_.front(), animated);
}

NavigationController::Stack NavigationController::popTo(const std::shared_ptr<ViewController>& controller, bool animated) {
    assertMainQueue("NavigationController::popTo");
    auto at = std::find(stack_.begin(), stack_.end(), controller);
    if (at == stack_.end()) return {};
    // For a stack A, B, C, D and a target of B, this is C, D. A target that is already on top
    // gives an empty list and no transition.
    Stack popped(at + 1, stack_.end());
    if (popped.empty()) return {};
    transition([controller](const Stack& s) {
        auto found = std::find(s.begin(), s.end(), controller);
        // If the target has left the stack by the time this runs, the stack stays as it is.
        return found == s.end() ? s : Stack(s.begin(), found + 1);
    }, animated, "popTo");
    return popped;
}

void NavigationController::setViewControllers(Stack stack, bool animated) {
    assertMainQueue("NavigationController::setViewControllers");
    // Nulls must go, since adopt dereferences each screen on the new stack.
    std::erase(stack, nullptr);
    transition([stack](const Stack&) { return stack; }, animated, "setViewControllers");
}

// The start and end callbacks hold this controller strongly, so it outlives a transition that is
// still queued.
void NavigationController::transition(std::function<Stack(const Stack&)> change, bool animated, std::string what) {
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    struct State {
        std::shared_ptr<ViewController> oldTop;
        std::shared_ptr<ViewController> newTop;
        Stack removed;
    };
    auto state = std::make_shared<State>();
    Application::current().transitions().run({
        what,
        [self, state, change, animated]() {
            Stack next = change(self->stack_);
            // Read before stack_ is replaced, as newTop must be read after. Going from A, B, C to
            // A, D gives oldTop C, newTop D, and removed B, C.
            state->oldTop = self->topViewController();
            for (const auto& c : self->stack_) {
                if (!contains(next, c)) state->removed.push_back(c);
            }
            self->stack_ = next;
            for (const auto& c : next) self->adopt(c);
            state->newTop = self->topViewController();
            if (self->isViewLoaded()) {
                self->refreshBar();
                self->view()->setNeedsLayout();
                // The parent is laid out again too, since the answer of hidesBottomBar can change
                // with the stack.
                if (auto parent = self->parent(); parent && parent->isViewLoaded()) parent->view()->setNeedsLayout();
            }
            // With the same top screen, or while off screen, there is no appearance change to run,
            // so the clean-up happens right here.
            if (state->oldTop == state->newTop || !self->onScreen()) {
                for (const auto& c : state->removed) self->release(c);
                // Covers a push made off screen: the old top stays on the stack, so the release
                // loop doesn't touch its view.
                if (state->oldTop && state->oldTop != state->newTop && state->oldTop->isViewLoaded()) {
                    state->oldTop->view()->removeFromSuperview();
                }
                if (self->isViewLoaded() && self->onScreen()) self->installTopView();
                return TransitionQueue::Start::Done;
            }
            // A screen that leaves the stack is told it is leaving; one that is merely covered by
            // a push only disappears.
            if (state->oldTop && contains(state->removed, state->oldTop)) {
                state->oldTop->beginLeaving(animated);
            } else if (state->oldTop) {
                state->oldTop->beginAppearance(false, animated);
            }
            if (state->newTop) state->newTop->beginAppearance(true, animated);
            self->installTopView();
            return TransitionQueue::Start::Started;
        },
        [self, state]() {
            if (state->oldTop) state->oldTop->endAppearance();
            // Compared with the current top rather than newTop, so a view that belongs to the top
            // screen by now is kept.
            if (state->oldTop && state->oldTop != self->topViewController() && state->oldTop->isViewLoaded()) {
                state->oldTop->view()->removeFromSuperview();
            }
            // Released after the old top's endAppearance, so that call still finds it a child of
            // this controller.
            for (const auto& c : state->removed) self->release(c);
            if (state->newTop) state->newTop->endAppearance();
        },
    });
}

void NavigationController::installTopView() {
    // The top screen goes over the one it replaces, under the bar.
    if (auto top = topViewController()) showChildView(*top, bar_.get());
}

void NavigationController::prepareChildrenForAppearance() {
    installTopView();
    // Screens that left the stack while the bar was off screen leave no views behind.
    removeChildViewsExcept({topViewController().get()});
}

void NavigationController::refreshBar() {
    // The bar exists only once the view is loaded; loadView refreshes it then.
    if (!bar_) return;
    auto top = topViewController();
    if (!top) {
        bar_->show(NavigationItem{}, std::nullopt, nullptr);
        return;
    }
    std::optional<std::string> backTitle;
    // The title comes from the screen below the top: with A, B on the stack, A's item names the
    // button shown over B. A stack of one gets no back button.
    if (stack_.size() > 1) backTitle = stack_[stack_.size() - 2]->navigationItem().backTitle().value_or(systemText(SystemText::Back));
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    bar_->show(top->navigationItem(), backTitle, [weak] {
        if (auto self = weak.lock()) self->pop(true);
    });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    assertMainQueue("NavigationController::setNavigationBarHidden");
    // The bar is made along with the view, so it must be loaded before the block uses bar_.
    loadViewIfNeeded();
    if (hidden == barHidden_) return;
    Animation::animate(animated ? kBarAnimationMs : 0, [this, hidden] {
        barHidden_ = hidden;
        bar_->setHidden(hidden);
        // layoutChildren reads barHidden_, so the screens take or give up the bar's space in the
        // same animation block.
        view()->setNeedsLayout();
    });
}

void NavigationController::setHidesBarsOnTap(bool hides) {
    assertMainQueue("NavigationController::setHidesBarsOnTap");
    // The recognizer itself serves as the flag, so asking for the same state twice neither adds a
    // second one nor removes a null one.
    if (hides == hidesBarsOnTap()) return;
    if (!hides) {
        view()->removeGestureRecognizer(*barsTap_);
        barsTap_.reset();
        return;
    }
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    barsTap_ = std::make_shared<TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->setNavigationBarHidden(!self->barHidden_, true);
    });
    // The screen under the bar still gets its taps.
    barsTap_->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(barsTap_);
}

bool NavigationController::hidesBottomBar() const {
    // Any screen on the stack counts, not just the top: one pushed over a screen that hides the
    // bottom bar leaves it hidden.
    return std::any_of(stack_.begin(), stack_.end(), [](const auto& c) { return c->hidesBottomBarWhenPushed(); });
}

std::vector<std::shared_ptr<ViewController>> NavigationController::visibleChildren() const {
    if (auto top = topViewController()) return {top};
    return {};
}

void NavigationController::layoutChildren() {
    const ScreenProfile& screen = Application::current().screen();
    const Rect bounds = view()->bounds();
    const double barHeight = screen.statusBarHeight + screen.navigationBarHeight;
    bar_->setFrame({0, 0, bounds.width(), barHeight});
    // With a status bar of 20 and a bar of 44 in a view 480 high, screens start at 64 and are 416
    // high; with the bar hidden they start at 0 and take all 480.
    const double top = barHidden_ ? 0 : barHeight;
    // Goes through the subviews rather than the stack, so during a transition the outgoing and
    // incoming views get the same frame.
    for (const auto& child : view()->subviews()) {
        if (child->owningController()) child->setFrame({0, top, bounds.width(), bounds.height() - top});
    }
}

}  // namespace platform::ui
