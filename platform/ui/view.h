#pragma once
// A rectangle on the screen and the root of every visible thing: geometry in points, a tree of subviews
// (strong down, weak up), appearance, gesture recognisers, a layout pass and hit-testing. Views are made
// with std::make_shared and belong to their superview or to the screen that built them. Main queue only.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layer_animation.h"
#include "platform/ui/trait_collection.h"

namespace platform::ui {

class Canvas;
class Control;
class GestureRecognizer;
class ViewController;
class Window;

// The shadow a view's layer casts under its shape: offset, blur radius and opacity of its colour.
struct Shadow {
    Point offset{0, -3};
    double radius = 3;
    double opacity = 0;
    Color color = Color::black();
    bool operator==(const Shadow&) const = default;
};

class View : public std::enable_shared_from_this<View> {
public:
    // Below this alpha a view is neither drawn nor reached by touches.
    static constexpr double kInvisibleAlpha = 0.01;

    View();
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is in the superview's coordinates; the bounds origin is where this view's content
    // starts (a scroll view moves it), its size is the frame's. A new size asks for a layout pass.
    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBoundsOrigin(Point origin);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);

    // The tree. Adding a view that has a superview moves it.
    std::shared_ptr<View> superview() const { return superview_ ? superview_->weak_from_this().lock() : nullptr; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void bringSubviewToFront(const View& view);
    void removeFromSuperview();
    bool isDescendantOf(const View& other) const;
    // The window this view is shown in, or nullptr when it is not in one.
    Window* window() const;
    virtual Window* asWindow() { return nullptr; }
    virtual Control* asControl() { return nullptr; }
    // This view or the first descendant (depth first) with the tag or identifier, else nullptr.
    std::shared_ptr<View> viewWithTag(int tag);
    std::shared_ptr<View> viewWithIdentifier(const std::string& identifier);

    // Appearance.
    bool hidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color) { backgroundColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    ScaleTransform transform() const { return transform_; }
    void setTransform(ScaleTransform transform) { transform_ = transform; }
    // Keyed layer animations in the order they were added; a new one under a key replaces the old.
    void addAnimation(const std::string& key, LayerAnimation animation);
    std::vector<std::string> animationKeys() const;
    std::optional<LayerAnimation> animation(const std::string& key) const;
    void removeAllAnimations();
    // The tint of this view: its own when set, else its superview's, else the system blue.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color) { tintColor_ = color; }
    // Drawn under the view's background, its subviews and border, when its opacity is above 0.
    const Shadow& shadow() const { return shadow_; }
    void setShadow(Shadow shadow) { shadow_ = shadow; }
    // Hidden, almost transparent or hidden above: nobody sees it.
    bool isVisibleInTree() const;

    bool userInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The name finders use: screens set it to the outlet's name ("usernameField").
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // Gesture recognisers, owned by the view.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // A value a screen keeps with the view under a key (what a cell's row or a message is); an empty
    // std::any when none.
    const std::any& value(const std::string& key) const;
    void setValue(std::any value, const std::string& key);

    // Layout: setNeedsLayout marks the view and asks its Application for one coalesced layout task on the
    // main queue; layoutIfNeeded runs the pass for this subtree now. A screen's view calls the screen's
    // will/did-layout callbacks around its own layoutSubviews.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size this view would like within size (a zero width or height means "no limit" there).
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Hit-testing in this view's bounds coordinates: the deepest visible, interactive view under the point.
    virtual std::shared_ptr<View> hitTest(Point point);
    bool pointInside(Point point) const { return bounds().contains(point); }
    Point convertToWindow(Point point) const;
    Point convertFromWindow(Point point) const;
    Rect convertToWindow(Rect rect) const;

    // A finished tap at point (bounds coordinates) that no recogniser cancelled; answers whether this view
    // consumed it (otherwise the superview is asked).
    virtual bool handleTap(Point point);

    // Focus. A view asked for focus before it is in a window takes it when it arrives in one.
    virtual bool canBecomeFirstResponder() { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Makes the first responder inside this subtree resign; answers whether one did.
    bool endEditing();

    // What finders match and the dump shows: the text a person reads on this view ("" for none).
    virtual std::string displayedText() const { return ""; }
    // The kind shown in dumps ("Label", "Button", ...).
    virtual std::string kindName() const { return "View"; }
    // Extra state for dumps (" on", " disabled", ...), with a leading space when not empty.
    virtual std::string dumpDetails() const { return ""; }

    // Draws this view's own content (not its subviews, nor its border, which goes over them) in its
    // bounds, at the canvas's current origin.
    virtual void draw(Canvas& canvas) const;

    // The screen whose view this is, if any.
    std::shared_ptr<ViewController> owningController() const { return controller_.lock(); }

    // The traits of the Device this view is shown on (its Application's, as the Device is turned now).
    TraitCollection traitCollection() const;
    // Called on every view of the windows after the traits changed (the Device turned), parents first.
    virtual void traitCollectionDidChange(const TraitCollection& /*previous*/) {}

protected:
    // Called after the view arrived in a window or left one (window() tells which).
    virtual void didMoveToWindow();
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    friend class ViewController;
    friend class Application;
    void notifyWindowChanged(bool inWindow);
    void notifyTraitsChanged(const TraitCollection& previous);
    void attach(std::shared_ptr<View> view, size_t index);

    Rect frame_;
    Point boundsOrigin_;
    // Not owning: a superview clears it in its children when it goes, so it never dangles. A plain
    // pointer (rather than a weak one) also links subviews added in a constructor.
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewController> controller_;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_ = Color::clear();
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool clipsToBounds_ = false;
    ScaleTransform transform_;
    std::vector<std::pair<std::string, LayerAnimation>> animations_;
    std::optional<Color> tintColor_;
    Shadow shadow_;
    std::map<std::string, std::any> values_;
    bool userInteractionEnabled_ = true;
    int tag_ = 0;
    std::string identifier_;
    bool needsLayout_ = true;
    bool wantsFocus_ = false;
};

}  // namespace platform::ui
