/*
 * Builds, lays out and closes an alert, a phone action sheet or a tablet popover from one list of
 * actions. Actions and text fields are gathered first; loadView then puts them into a box, so one
 * added after it has run gets no place there. layoutChildren stacks the contents to find the box's
 * height and places the box by kind, leaving popovers to placePopover. Taps on a button and beside
 * a popover share the closing_ flag, so the controller closes once, and the chosen handler is
 * passed on to run after that.
 */
#include "platform/ui/alert_controller.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/popover_arrow.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
namespace {

constexpr double kAlertWidth = 270;
constexpr double kPadding = 16;
constexpr double kButtonHeight = 44;
constexpr double kFieldHeight = 30;
constexpr double kSheetMargin = 8;
constexpr double kPopoverWidth = 304;

}  // namespace

AlertController::AlertController(std::string title, std::string message, Style style)
    : style_(style), message_(std::move(message)) {
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action) {
    assertMainQueue("AlertController::addAction");
    actions_.push_back(std::move(action));
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    assertMainQueue("AlertController::addTextField");
    // On an action sheet the call does nothing: no field is made and configure does not run.
    if (style_ != Style::Alert) return;
    auto field = std::make_shared<TextField>();
    field->setIdentifier("alertTextField" + std::to_string(textFields_.size()));
    field->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field->setFont(Font::system(13));
    field->setBackgroundColor(Color::white());
    if (configure) configure(*field);
    textFields_.push_back(std::move(field));
}

std::shared_ptr<Button> AlertController::actionButton(size_t index) const {
    // The buttons come into being in loadView, so before that every index answers null, as does
    // one past the end.
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

void AlertController::tapAction(size_t index) {
    assertMainQueue("AlertController::tapAction");
    if (index >= actions_.size() || !actions_[index].enabled || closing_) return;
    // Set before closing starts, so a second tap during the closing finds it set and runs no
    // second handler. Nothing here clears it again.
    closing_ = true;
    // A copy, so the stored action keeps its handler and the continuation does not depend on this
    // controller's list.
    auto handler = actions_[index].handler;
    if (closer_) closer_(std::move(handler));
    else dismiss(true, std::move(handler));
}

bool AlertController::isPopover() const { return style_ == Style::ActionSheet && Application::current().screen().tablet; }

std::optional<Rect> AlertController::anchorRect(ViewController& presenter) const {
    // The bar button is tried first and the source view is the fallback. Both must be in a window,
    // since the result is in window coordinates.
    if (!anchor_.barButtonIdentifier.empty() && presenter.isViewLoaded()) {
        auto button = presenter.view()->viewWithIdentifier(anchor_.barButtonIdentifier);
        if (button && button->window() && button->isVisibleInTree()) return button->convertToWindow(button->bounds());
    }
    if (auto source = anchor_.sourceView.lock(); source && source->window()) {
        // An empty sourceRect means the whole source view.
        return source->convertToWindow(anchor_.sourceRect.isEmpty() ? source->bounds() : anchor_.sourceRect);
    }
    return std::nullopt;
}

std::string AlertController::presentationProblem(ViewController& presenter) {
    // Only a popover needs an anchor; alerts and phone sheets answer an empty string, which means
    // no problem.
    if (isPopover() && !anchorRect(presenter)) return "a sheet on a tablet needs a bar button item or a source view";
    return "";
}

void AlertController::tapOutside() {
    assertMainQueue("AlertController::tapOutside");
    for (size_t i = 0; i < actions_.size(); ++i) {
        // The first cancel action decides. If it is disabled, tapAction ignores the tap and the
        // popover stays open.
        if (actions_[i].style == AlertAction::Style::Cancel) return tapAction(i);
    }
    if (closing_) return;
    closing_ = true;
    // There is no action to run here, so the continuation is empty.
    if (closer_) closer_({});
    else dismiss(true);
}

void AlertController::loadView() {
    const ScreenProfile& screen = Application::current().screen();
    auto view = std::make_shared<View>(screen.bounds());
    // The closures below end up in views this controller owns; a strong pointer in them would form
    // a cycle and keep the controller alive. shared_from_this also requires that a shared_ptr
    // already owns the controller.
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(shared_from_this());
    const bool popover = isPopover();
    if (popover) {
        // The screen underneath stays as it is; a tap beside the popover is its cancel.
        auto outside = std::make_shared<View>(screen.bounds());
        outside->setIdentifier("popoverOutside");
        outside->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak] {
            if (auto self = weak.lock()) self->tapOutside();
        }));
        view->addSubview(outside);
        arrow_ = std::make_shared<PopoverArrow>(Color::rgb(0xF2F2F2), true);
        arrow_->setIdentifier("popoverArrow");
        view->addSubview(arrow_);
    } else {
        view->setBackgroundColor(Color::black().withAlpha(0.4));
    }
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::rgb(0xF2F2F2));
    if (popover) {
        box_->setBorderWidth(0.5);
        box_->setBorderColor(Color::lightGray());
    }
    box_->setCornerRadius(13);
    box_->setClipsToBounds(true);
    view->addSubview(box_);

    titleLabel_ = std::make_shared<Label>(title());
    titleLabel_->setIdentifier("alertTitle");
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setAlignment(TextAlignment::Center);
    messageLabel_ = std::make_shared<Label>(message_);
    messageLabel_->setIdentifier("alertMessage");
    messageLabel_->setFont(Font::system(13));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setAlignment(TextAlignment::Center);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    for (const auto& field : textFields_) box_->addSubview(field);

    // On a phone a sheet's cancel action is a box of its own under the others, however early it was added.
    const bool cancelApart = style_ == Style::ActionSheet && !popover;
    if (cancelApart) {
        cancelBox_ = std::make_shared<View>();
        cancelBox_->setIdentifier("sheetCancelBox");
        cancelBox_->setBackgroundColor(Color::white());
        cancelBox_->setCornerRadius(box_->cornerRadius());
        cancelBox_->setClipsToBounds(true);
        // Hidden doubles as the mark for "no cancel action yet": the first one to move in reveals
        // the box, and without one it stays hidden and takes no room in the layout.
        cancelBox_->setHidden(true);
        view->addSubview(cancelBox_);
    }
    for (size_t i = 0; i < actions_.size(); ++i) {
        const AlertAction& action = actions_[i];
        auto button = std::make_shared<Button>(action.title);
        button->setIdentifier("alertAction" + std::to_string(i));
        button->setEnabled(action.enabled);
        button->setBackgroundColor(Color::white());
        button->setFont(action.style == AlertAction::Style::Cancel ? Font::boldSystem(17) : Font::system(17));
        if (action.style == AlertAction::Style::Destructive) button->setTitleColor(Color::red());
        // A popover's cancel button is still made, only hidden, so that positions in buttons_ keep
        // matching those in actions_.
        button->setHidden(popover && action.style == AlertAction::Style::Cancel);
        button->addAction(ControlEvent::TouchUpInside, [weak, i] {
            if (auto self = weak.lock()) self->tapAction(i);
        });
        buttons_.push_back(button);
        // One cancel action fits in the separate box. A second one finds the box already shown and
        // joins the other buttons.
        if (cancelApart && action.style == AlertAction::Style::Cancel && cancelBox_->hidden()) {
            cancelBox_->addSubview(button);
            cancelBox_->setHidden(false);
        } else {
            box_->addSubview(button);
        }
    }
    setView(std::move(view));
    // The first text field takes the keyboard once the alert is on screen.
    if (!textFields_.empty()) textFields_.front()->becomeFirstResponder();
}

void AlertController::layoutChildren() {
    const Rect bounds = view()->bounds();
    const bool sheet = style_ == Style::ActionSheet;
    const bool popover = isPopover();
    // On a phone 320 wide a sheet is 320 - 2 * 8 = 304 wide; alerts and popovers have fixed
    // widths.
    const double width = popover ? kPopoverWidth : sheet ? bounds.width() - 2 * kSheetMargin : kAlertWidth;
    const double inner = width - 2 * kPadding;
    double y = kPadding;
    for (const auto& label : {titleLabel_, messageLabel_}) {
        // An empty label gets no height and adds no gap below, so a missing title or message
        // leaves no hole.
        const double h = label->text().empty() ? 0 : label->sizeThatFits({inner, 0}).height;
        label->setFrame({kPadding, y, inner, h});
        y += h + (h > 0 ? 4 : 0);
    }
    for (const auto& field : textFields_) {
        field->setFrame({kPadding, y + 4, inner, kFieldHeight});
        // Each field takes 38: a gap of 4 above, its height of 30 and 4 below.
        y += kFieldHeight + 8;
    }
    // A sheet with neither title nor message starts with its first action.
    const bool bare = sheet && titleLabel_->text().empty() && message_.empty();
    // The text above already left a gap of 4, so 12 more completes the padding of 16. A bare sheet
    // starts at -0.5 because buttons are placed at y + 0.5, which puts its first one exactly at 0.
    y = bare ? -0.5 : y + kPadding - 4;
    // Two actions sit side by side in an alert; otherwise they stack.
    const bool sideBySide = !sheet && buttons_.size() == 2;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // Skips a popover's hidden cancel button and the one living in cancelBox_, so neither adds
        // to the height.
        if (buttons_[i]->hidden() || buttons_[i]->superview() != box_) continue;
        if (sideBySide) {
            // At a width of 270 the two buttons cover 0 to 134.5 and 135 to 269.5; the half point
            // left between them lets the box's grey show as a dividing line. Both share one row,
            // so y moves on once, after the loop.
            buttons_[i]->setFrame({static_cast<double>(i) * width / 2, y + 0.5, width / 2 - 0.5, kButtonHeight});
        } else {
            // The half point above each button is the dividing line. Two actions in a bare sheet
            // cover 0 to 44 and 44.5 to 88.5, which leaves y at 88.5, the height of the box.
            buttons_[i]->setFrame({0, y + 0.5, width, kButtonHeight});
            y += kButtonHeight + 0.5;
        }
    }
    if (sideBySide) y += kButtonHeight + 0.5;
    // A bare sheet whose sole action sits in the cancel box leaves y at -0.5; this makes it 0, and
    // the main box is then hidden below.
    const double height = std::max(0.0, y);
    if (popover) return placePopover(bounds, {width, height});
    if (!sheet) {
        box_->setFrame({(bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height});
        return;
    }
    // The cancel box last at the bottom margin, the rest one margin above it.
    double bottom = bounds.height() - kSheetMargin;
    if (cancelBox_ && !cancelBox_->hidden()) {
        cancelBox_->setFrame({kSheetMargin, bottom - kButtonHeight, width, kButtonHeight});
        // The front subview is the cancel button: the box is unhidden only after that button went
        // in.
        cancelBox_->subviews().front()->setFrame({0, 0, width, kButtonHeight});
        // With bounds 568 high the cancel box covers 516 to 560, and the main box then ends at
        // 508.
        bottom -= kButtonHeight + kSheetMargin;
    }
    box_->setHidden(height <= 0);
    box_->setFrame({kSheetMargin, bottom - height, width, height});
}

void AlertController::placePopover(Rect bounds, Size size) {
    auto presenter = presentingViewController();
    const std::optional<Rect> anchor = presenter ? anchorRect(*presenter) : std::nullopt;
    // When the anchor has gone from the screen or there is no presenter, the popover points at the
    // middle of the screen instead.
    const Rect at = anchor.value_or(Rect{bounds.midX(), bounds.midY(), 0, 0});
    // Below the anchor when it fits, else above it; always inside the screen's margins.
    const bool below = at.maxY() + PopoverArrow::kHeight + size.height + kSheetMargin <= bounds.maxY();
    // Centred on the anchor, then pushed inside the side margins: with bounds 768 wide and an
    // anchor centred at 740, 588 becomes 456. The inner max keeps the upper limit from falling
    // below the lower one, which std::clamp does not allow.
    const double x = std::clamp(at.midX() - size.width / 2, kSheetMargin, std::max(kSheetMargin, bounds.maxX() - kSheetMargin - size.width));
    const double y = below ? at.maxY() + PopoverArrow::kHeight : at.minY() - PopoverArrow::kHeight - size.height;
    box_->setFrame({x, y, size.width, size.height});
    // The arrow follows the anchor rather than the box's centre, but stops short of the rounded
    // corners, where it would have no straight edge to join.
    const double arrowX = std::clamp(at.midX() - PopoverArrow::kWidth / 2, x + box_->cornerRadius(),
                                     std::max(x, x + size.width - box_->cornerRadius() - PopoverArrow::kWidth));
    arrow_->setPointsUp(below);
    // The arrow fills the gap of kHeight left between the anchor and the box, on whichever side
    // the box went.
    arrow_->setFrame({arrowX, below ? y - PopoverArrow::kHeight : y + size.height, PopoverArrow::kWidth, PopoverArrow::kHeight});
}

}  // namespace platform::ui
