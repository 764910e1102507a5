#include "platform/ui/navigation_bar.h"

#include "platform/runtime/device.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"

namespace platform::ui {
namespace {

constexpr double kMargin = 8;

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

}  // namespace

NavigationBar::NavigationBar() {
    setBackgroundColor(Color::rgb(0xF7F7F7));
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystem(17));
    BarTitle::prepare(*titleLabel_);
}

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
    titleColor_ = color;
    titleLabel_->setTextColor(color);
}

void NavigationBar::layoutSubviews() {
    const double top = statusBarHeight_;
    const double height = frame().height() - top;
    double left = kMargin;
    const auto place = [&](const std::shared_ptr<View>& button, double x) {
        const Size size = button->sizeThatFits({});
        button->setFrame({x, top + (height - size.height) / 2, size.width, size.height});
        return size.width;
    };
    if (backButton_) left += place(backButton_, left) + kMargin;
    for (const auto& b : leftItemViews_) left += place(b, left) + kMargin;
    double right = frame().width() - kMargin;
    for (const auto& b : rightItemViews_) {
        const double width = b->sizeThatFits({}).width;
        right -= width;
        place(b, right);
        right -= kMargin;
    }
    if (!titleView_) return;
    if (titleView_ == titleLabel_) {
        BarTitle::place(*titleLabel_, frame().width(), left, right, top, height);
    } else {
        Rect frame = titleView_->frame();
        titleView_->setFrame({(this->frame().width() - frame.width()) / 2, top + (height - frame.height()) / 2, frame.width(),
                              frame.height()});
    }
}

}  // namespace platform::ui
