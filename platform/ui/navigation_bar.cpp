/*
 * Builds the bar's views from a NavigationItem and lays them out by hand. Each show throws away
 * the previous buttons and makes new ones, then asks for layout, which places buttons from both
 * edges inwards and gives the title what is left in the middle. The title label is made once and
 * reused; titleView_ points either to it or to the item's own view, and layout compares the two to
 * choose how to place it.
 */
#include "platform/ui/navigation_bar.h"

#include "platform/runtime/device.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"

namespace platform::ui {
namespace {

constexpr double kMargin = 8;

// A custom view is used as it is: the item's title, image, style, tint, enabled state and action
// apply only to a button made here.
std::shared_ptr<View> makeItemView(const BarButtonItem& item) {
    if (item.customView) {
        if (!item.identifier.empty()) item.customView->setIdentifier(item.identifier);
        return item.customView;
    }
    auto button = std::make_shared<Button>(item.title);
    if (item.image) button->setImage(*item.image);
    button->setIdentifier(item.identifier.empty() ? item.title : item.identifier);
    button->setEnabled(item.enabled);
    if (item.style == BarButtonItem::Style::Done) button->setFont(Font::boldSystem(15));
    if (item.tint) {
        button->setTintColor(*item.tint);
        // A disabled item dims its own tint, so a clear one stays unseen either way.
        button->setTitleColor(item.tint->withAlpha(item.tint->a * 0.35), ControlState::Disabled);
    }
    if (item.action) button->addAction(ControlEvent::TouchUpInside, item.action);
    return button;
}

// A button with neither a picture nor a letter only holds room: a member sees nothing there.
bool blank(const View& item) {
    // The cast gives null for a custom view that is not a Button, so such a view counts as
    // visible. An empty title and one of spaces both count as no letter.
    const auto* button = dynamic_cast<const Button*>(&item);
    return button && !button->currentImage() && button->currentTitle().find_first_not_of(' ') == std::string::npos;
}

}  // namespace

NavigationBar::NavigationBar() {
    setBackgroundColor(Color::rgb(0xF7F7F7));
    titleLabel_ = BarTitle::make("", Font::boldSystem(17));
}

// titleLabel_ keeps its own reference, so the label survives even when it was the title view.
void NavigationBar::clear() {
    if (backButton_) backButton_->removeFromSuperview();
    for (const auto& b : leftItemViews_) b->removeFromSuperview();
    for (const auto& b : rightItemViews_) b->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    backButton_.reset();
    leftItemViews_.clear();
    rightItemViews_.clear();
    titleView_.reset();
}

void NavigationBar::show(const NavigationItem& item, std::optional<std::string> backTitle, std::function<void()> onBack) {
    assertMainQueue("NavigationBar::show");
    clear();
    // Left items replace the back button, so the two never share the left side.
    if (backTitle && item.leftItems().empty() && !item.hidesBackButton()) {
        backButton_ = std::make_shared<Button>("‹ " + *backTitle);
        backButton_->setIdentifier(kBackIdentifier);
        if (onBack) backButton_->addAction(ControlEvent::TouchUpInside, std::move(onBack));
        addSubview(backButton_);
    }
    for (const auto& entry : item.leftItems()) {
        leftItemViews_.push_back(makeItemView(entry));
        addSubview(leftItemViews_.back());
    }
    for (const auto& entry : item.rightItems()) {
        rightItemViews_.push_back(makeItemView(entry));
        addSubview(rightItemViews_.back());
    }
    if (item.titleView()) {
        titleView_ = item.titleView();
    } else {
        titleLabel_->setText(item.title());
        titleLabel_->setTextColor(titleColor_);
        titleView_ = titleLabel_;
    }
    addSubview(titleView_);
    setNeedsLayout();
}

void NavigationBar::setTitleColor(Color color) {
    assertMainQueue("NavigationBar::setTitleColor");
    // Stored as well as applied, because show sets the label's colour again from titleColor_. An
    // item's own title view is not recoloured.
    titleColor_ = color;
    titleLabel_->setTextColor(color);
}

void NavigationBar::layoutSubviews() {
    const double top = statusBarHeight_;
    const double height = frame().height() - top;
    // Centres the view in the space under the status bar and returns its width. With top 20,
    // height 44 and a view 30 high, y is 20 + 7 = 27.
    const auto place = [&](const std::shared_ptr<View>& button, double x) {
        const Size size = button->sizeThatFits({});
        button->setFrame({x, top + (height - size.height) / 2, size.width, size.height});
        return size.width;
    };
    // left and right: where the next button goes on each side; leftShown and rightShown: where the buttons
    // a member sees end, which the title keeps clear of.
    double left = kMargin;
    double leftShown = left;
    // Moves both positions at once: a back button 40 wide takes them from 8 to 56.
    if (backButton_) leftShown = left += place(backButton_, left) + kMargin;
    for (const auto& b : leftItemViews_) {
        left += place(b, left) + kMargin;
        // After a visible button 30 wide, both are 46; a blank one 20 wide then moves left to 74
        // but leaves leftShown at 46, so the title may run over the blank.
        if (!blank(*b)) leftShown = left;
    }
    double right = frame().width() - kMargin;
    double rightShown = right;
    for (const auto& b : rightItemViews_) {
        // The width comes off first because x is the left edge. The first right item therefore
        // ends up outermost: in a bar 320 wide, a button 40 wide sits at 272.
        right -= b->sizeThatFits({}).width;
        place(b, right);
        right -= kMargin;
        if (!blank(*b)) rightShown = right;
    }
    // Layout can run before the first show, when there is no title view yet.
    if (!titleView_) return;
    if (titleView_ == titleLabel_) {
        BarTitle::place(*titleLabel_, frame().width(), leftShown, rightShown, top, height);
    } else {
        // A screen's own title view keeps its width unless that runs under a button (the margins it may take).
        const double room = std::max(0.0, std::min(frame().width() / 2 - leftShown, rightShown - frame().width() / 2)) * 2;
        const Rect frame = titleView_->frame();
        // Room is twice the narrower side, so the view stays centred. In a bar 320 wide with
        // leftShown 56 and rightShown 264, room is 208 and the limit 224: a view 250 wide shrinks
        // to 224, one 100 wide keeps its width.
        const double width = std::min(room + 2 * kMargin, frame.width());
        titleView_->setFrame({(this->frame().width() - width) / 2, top + (height - frame.height()) / 2, width, frame.height()});
    }
}

}  // namespace platform::ui
