/*
 * Keeps the view tree and passes layout, touches, focus and window or trait changes through it.
 * Each parent owns its children through subviews_, while superview_ is a bare back pointer, so
 * linking and unlinking must update both sides. Walks up superview_ find the window, tint and
 * visibility; walks down carry notifications and layout. Application holds the first responder and
 * schedules the layout pass. Several methods call shared_from_this, so a view must already be
 * owned by a shared_ptr when they run.
 */
#include "platform/ui/view.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {

View::View() = default;

View::View(Rect frame) : frame_(frame) {}

View::~View() {
    // A child can outlive this view if someone else holds it, and its back pointer would then
    // dangle.
    for (const auto& child : subviews_) child->superview_ = nullptr;
}

void View::setFrame(Rect frame) {
    assertMainQueue("View::setFrame");
    // Subviews are placed relative to this view, so a mere move, including one by setCenter, needs
    // no layout.
    const bool resized = frame.size != frame_.size;
    frame_ = frame;
    if (resized) setNeedsLayout();
}

void View::setBoundsOrigin(Point origin) {
    assertMainQueue("View::setBoundsOrigin");
    boundsOrigin_ = origin;
}

void View::setCenter(Point center) {
    setFrame({center.x - frame_.width() / 2, center.y - frame_.height() / 2, frame_.width(), frame_.height()});
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubview(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
    assertMainQueue("View::insertSubview");
    // Putting an ancestor under its own descendant would close a loop: walks up superview_ would
    // not end, and the strong pointers would keep the views alive.
    if (!view || view.get() == this || isDescendantOf(*view)) {
        systemLog("View: refused to add a view inside itself");
        return;
    }
    if (view->superview_ == this) {
        // Re-adding reorders; the index counts the remaining subviews.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        // With A, B, C, inserting A at 2 first leaves B, C and then gives B, C, A; the old
        // positions play no part.
        subviews_.erase(it);
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        return;
    }
    view->removeFromSuperview();
    attach(std::move(view), index);
}

void View::attach(std::shared_ptr<View> view, size_t index) {
    // Linked before the notification, because the new child finds its window by climbing
    // superview_.
    view->superview_ = this;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->needsLayout_ = true;
    if (window()) view->notifyWindowChanged(true);
    setNeedsLayout();
}

void View::bringSubviewToFront(const View& view) {
    assertMainQueue("View::bringSubviewToFront");
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == &view; });
    if (it == subviews_.end()) return;
    auto moved = *it;
    subviews_.erase(it);
    subviews_.push_back(std::move(moved));
}

void View::removeFromSuperview() {
    assertMainQueue("View::removeFromSuperview");
    View* parent = superview_;
    if (!parent) return;
    // The parent may hold the last strong reference, and erasing it would destroy this view in the
    // middle of the method.
    auto self = shared_from_this();
    // Must be read before unlinking, since window() climbs through the parent. The notification
    // comes after it, so didMoveToWindow sees no window.
    const bool wasInWindow = window() != nullptr;
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    superview_ = nullptr;
    if (wasInWindow) notifyWindowChanged(false);
    parent->setNeedsLayout();
}

void View::notifyWindowChanged(bool inWindow) {
    auto self = shared_from_this();
    if (!inWindow && isFirstResponder()) resignFirstResponder();
    didMoveToWindow();
    // Iterates over a copy, because a didMoveToWindow override may add or remove subviews and
    // invalidate the iterators.
    for (const auto& child : std::vector(subviews_)) child->notifyWindowChanged(inWindow);
    // A focus wish stored by becomeFirstResponder is granted only after the whole subtree has been
    // told of the window.
    if (inWindow && wantsFocus_) {
        wantsFocus_ = false;
        becomeFirstResponder();
    }
}

TraitCollection View::traitCollection() const { return Application::current().traitCollection(); }

void View::notifyTraitsChanged(const TraitCollection& previous) {
    auto self = shared_from_this();
    traitCollectionDidChange(previous);
    for (const auto& child : std::vector(subviews_)) child->notifyTraitsChanged(previous);
}

void View::didMoveToWindow() {
    if (window()) setNeedsLayout();
}

bool View::isDescendantOf(const View& other) const {
    for (const View* v = superview_; v; v = v->superview_) {
        if (v == &other) return true;
    }
    return false;
}

Window* View::window() const {
    // The walk starts at this view, so a window answers with itself. The cast is needed because
    // asWindow is not const.
    for (auto* view = const_cast<View*>(this); view; view = view->superview_) {
        if (Window* w = view->asWindow()) return w;
    }
    return nullptr;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Untagged views have tag 0, so a search for 0 stops at the first of them, often this view
    // itself.
    if (tag_ == tag) return shared_from_this();
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<View> View::viewWithIdentifier(const std::string& identifier) {
    if (identifier_ == identifier) return shared_from_this();
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithIdentifier(identifier)) return found;
    }
    return nullptr;
}

void View::setHidden(bool hidden) {
    assertMainQueue("View::setHidden");
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    // What is shown beside it may take the room it leaves (a bar's title beside its buttons).
    if (superview_) superview_->setNeedsLayout();
}

void View::setAlpha(double alpha) {
    assertMainQueue("View::setAlpha");
    alpha_ = std::clamp(alpha, 0.0, 1.0);
}

Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return Color::systemBlue();
}

bool View::isVisibleInTree() const {
    for (const View* v = this; v; v = v->superview_) {
        // Alphas are tested one by one, not multiplied: a view at 0.05 inside another at 0.05
        // still counts as visible.
        if (v->hidden_ || v->alpha_ < kInvisibleAlpha) return false;
    }
    return true;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    assertMainQueue("View::addGestureRecognizer");
    if (!recognizer) return;
    // The view owns the recogniser and hands it only a weak pointer to itself. That pointer is
    // empty inside a constructor, before a shared_ptr owns the view.
    recognizer->attach(weak_from_this());
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer) {
    assertMainQueue("View::removeGestureRecognizer");
    std::erase_if(recognizers_, [&](const auto& r) { return r.get() == &recognizer; });
}

void View::setNeedsLayout() {
    assertMainQueue("View::setNeedsLayout");
    needsLayout_ = true;
    // Outside a window only the flag is set; didMoveToWindow asks again on arrival, so the request
    // is not lost.
    if (window()) Application::current().scheduleLayout();
}

void View::layoutIfNeeded() {
    assertMainQueue("View::layoutIfNeeded");
    auto self = shared_from_this();
    if (needsLayout_) {
        // Cleared before the callbacks, so a setNeedsLayout made during them marks the view for
        // another pass instead of being wiped out.
        needsLayout_ = false;
        auto controller = controller_.lock();
        if (controller) {
            controller->viewWillLayoutSubviews();
            controller->layoutChildren();
        }
        layoutSubviews();
        if (controller) controller->viewDidLayoutSubviews();
    }
    // Runs even when this view needed nothing, because setNeedsLayout does not mark ancestors and
    // a dirty child may sit under a clean parent.
    for (const auto& child : std::vector(subviews_)) child->layoutIfNeeded();
}

// Answers the current size, so sizeToFit changes nothing unless a subclass overrides this.
Size View::sizeThatFits(Size) const { return frame_.size; }

void View::sizeToFit() { setFrame({frame_.origin, sizeThatFits({0, 0})}); }

std::shared_ptr<View> View::hitTest(Point point) {
    // Failing here rules out the whole subtree, so a subview reaching beyond this view's bounds
    // gets no touches there.
    if (hidden_ || alpha_ < kInvisibleAlpha || !userInteractionEnabled_ || !pointInside(point)) return nullptr;
    // Later subviews lie on top, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const View& child = **it;
        // Into the child's bounds coordinates: (15, 30) with a child frame at (10, 20) and a
        // bounds origin of (0, 100) becomes (5, 110).
        const Point local{point.x - child.frame_.origin.x + child.boundsOrigin_.x,
                          point.y - child.frame_.origin.y + child.boundsOrigin_.y};
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return shared_from_this();
}

Point View::convertToWindow(Point point) const {
    // Undoes the hitTest step at each level and stops at the window, whose own frame and bounds
    // origin are not applied.
    for (const View* view = this; view && !const_cast<View*>(view)->asWindow(); view = view->superview_) {
        point = {point.x - view->boundsOrigin_.x + view->frame_.origin.x,
                 point.y - view->boundsOrigin_.y + view->frame_.origin.y};
    }
    return point;
}

Point View::convertFromWindow(Point point) const {
    // The conversion only shifts points, so subtracting where (0, 0) lands reverses it; transform_
    // is not considered.
    const Point origin = convertToWindow(Point{0, 0});
    return {point.x - origin.x, point.y - origin.y};
}

Rect View::convertToWindow(Rect rect) const { return {convertToWindow(rect.origin), rect.size}; }

bool View::handleTap(Point) { return false; }

bool View::becomeFirstResponder() {
    assertMainQueue("View::becomeFirstResponder");
    if (!canBecomeFirstResponder()) return false;
    if (isFirstResponder()) return true;
    if (!window()) {
        // Here true means the wish was noted; isFirstResponder stays false until the view reaches
        // a window.
        wantsFocus_ = true;
        return true;
    }
    Application::current().setFirstResponder(this);
    return isFirstResponder();
}

bool View::resignFirstResponder() {
    assertMainQueue("View::resignFirstResponder");
    // Also cancels a focus wish still waiting for a window, even though the answer is then false.
    wantsFocus_ = false;
    if (!isFirstResponder()) return false;
    Application::current().setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const { return Application::current().firstResponder().get() == this; }

bool View::endEditing() {
    assertMainQueue("View::endEditing");
    auto responder = Application::current().firstResponder();
    if (!responder || (responder.get() != this && !responder->isDescendantOf(*this))) return false;
    return responder->resignFirstResponder();
}

const std::any& View::value(const std::string& key) const {
    // A shared empty value gives the returned reference something lasting to point to when the key
    // is absent.
    static const std::any none;
    auto it = values_.find(key);
    return it == values_.end() ? none : it->second;
}

void View::setValue(std::any value, const std::string& key) {
    assertMainQueue("View::setValue");
    // Setting an empty value removes the key, so values_ holds no empty entries.
    if (value.has_value()) values_[key] = std::move(value);
    else values_.erase(key);
}

void View::draw(Canvas& canvas) const {
    const Rect box{0, 0, frame_.width(), frame_.height()};
    if (!backgroundColor_.isClear()) canvas.fillRect(box, backgroundColor_, cornerRadius_);
}

}  // namespace platform::ui
