/*
 * Carries a screen through its life: its view is made on first use, parent and child links are
 * kept in step, and its appearance moves from disappeared to appeared and back. Each transition
 * comes in two halves, beginAppearance then endAppearance; both change the state, call the
 * screen's own hook and then pass the call on to the visible children. Ownership runs downwards,
 * with strong links to the view and the children and weak links back up. Several methods call
 * shared_from_this, so the screen must already be held by a shared_ptr.
 */
#include "platform/ui/view_controller.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/modal_presentation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

void ViewController::assertMain(const char* where) { assertMainQueue(where); }

std::string ViewController::name() const {
    // Applied to *this, typeid gives the dynamic type, so a subclass reports its own name.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The text is copied before the malloc'ed buffer is freed; when demangling fails the raw name
    // is used and free gets a harmless null.
    std::string full = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // For "a::b::Screen" the last "::" is at 4, so the result starts at 6: "Screen".
    const auto cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

std::shared_ptr<View> ViewController::view() {
    assertMainQueue("ViewController::view");
    // loading_ stops recursion: a loadView that asks for view() before setting one gets null
    // instead of starting another load.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // Covers an override of loadView that never called setView.
        if (!view_) setView(std::make_shared<View>(Application::current().screen().bounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::white());
    setView(std::move(view));
}

void ViewController::setView(std::shared_ptr<View> view) {
    assertMainQueue("ViewController::setView");
    // The replaced view must stop naming this screen as its owner.
    if (view_) view_->controller_.reset();
    view_ = std::move(view);
    // weak_from_this is empty until a shared_ptr owns the screen, so a view set in a constructor
    // would get no owner.
    if (view_) view_->controller_ = weak_from_this();
}

void ViewController::setTitle(std::string title) {
    assertMainQueue("ViewController::setTitle");
    title_ = std::move(title);
    navigationItem_.setTitle(title_);
    tabBarItem_.setTitle(title_);
}

void ViewController::addChild(std::shared_ptr<ViewController> child) {
    assertMainQueue("ViewController::addChild");
    if (!child || child.get() == this) return;
    // Adding a present child again keeps its place in the order.
    if (child->parent().get() == this) return;
    // Leaving the old parent first keeps a screen in one children list at a time; the parameter
    // holds it alive in between.
    child->removeFromParent();
    child->parent_ = weak_from_this();
    children_.push_back(std::move(child));
}

void ViewController::removeFromParent() {
    assertMainQueue("ViewController::removeFromParent");
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference, so this one keeps the screen alive
    // until parent_ is reset.
    auto self = shared_from_this();
    std::erase(parent->children_, self);
    parent_.reset();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    return ancestor<NavigationController>();
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const { return ancestor<TabBarController>(); }

std::shared_ptr<ViewController> ViewController::presentationContext() {
    auto context = shared_from_this();
    while (auto up = context->parent()) context = up;
    return context;
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion) {
    assertMainQueue("ViewController::present");
    ModalPresentation::present(shared_from_this(), std::move(controller), animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    assertMainQueue("ViewController::dismiss");
    ModalPresentation::dismiss(shared_from_this(), animated, std::move(completion));
}

void ViewController::showChildView(ViewController& child, View* bar) {
    if (!isViewLoaded()) return;
    // The subview count as index means on top of everything; the bar is then raised above it.
    view_->insertSubview(child.view(), view_->subviews().size());
    if (bar) view_->bringSubviewToFront(*bar);
    view_->setNeedsLayout();
}

void ViewController::removeChildViewsExcept(std::initializer_list<const ViewController*> kept) {
    if (!isViewLoaded()) return;
    // Iterates over a copy, since removing a view changes the list being walked.
    for (const auto& child : std::vector(view_->subviews())) {
        // Views without an owning screen, such as a bar, stay.
        auto owner = child->owningController();
        if (owner && std::find(kept.begin(), kept.end(), owner.get()) == kept.end()) child->removeFromSuperview();
    }
}

bool ViewController::isInWindow() const { return view_ && view_->window() != nullptr; }

void ViewController::beginAppearance(bool appearing, bool animated) {
    assertMainQueue("ViewController::beginAppearance");
    // Keeps the screen alive if a hook drops the last outside reference.
    auto self = shared_from_this();
    if (appearing) {
        // A screen still disappearing passes this check and turns straight to Appearing, without a
        // did-disappear.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        // Loading comes before the state change, so viewDidLoad precedes viewWillAppear.
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
        prepareChildrenForAppearance();
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // visibleChildren returns its own vector, so hooks may add or remove children during the loop.
    for (const auto& child : visibleChildren()) {
        // What is inside a screen that leaves goes with it.
        if (!appearing && leavingParent_) {
            child->beginLeaving(animated);
        } else {
            child->beginAppearance(appearing, animated);
        }
    }
}

void ViewController::beginLeaving(bool animated) {
    // Only a screen that really starts to disappear hears it, so the mark never outlives its did-disappear.
    if (onScreen()) leavingParent_ = true;
    // The mark has to be set by now: viewWillDisappear may read it through leavesParent(), and the
    // loop over the children uses it.
    beginAppearance(false, animated);
}

void ViewController::endAppearance() {
    assertMainQueue("ViewController::endAppearance");
    auto self = shared_from_this();
    if (appearance_ == Appearance::Appearing) {
        // The state moves before the hook, so a nested endAppearance finds nothing left to finish.
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        // With no begun transition, neither this screen nor its children hear anything.
        return;
    }
    for (const auto& child : visibleChildren()) child->endAppearance();
    // Cleared last, so viewDidDisappear can still ask leavesParent().
    leavingParent_ = false;
}

}  // namespace platform::ui
