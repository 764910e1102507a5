/*
 * Runs the text bar at the bottom of the conversation: a growing field, a send button that appears
 * with the text, and an attach button. Taps and text are passed on to the screen, which does the
 * sending and later calls back to clear the field. The bar's frame is computed from the area size,
 * the keyboard height and the field height, and the first two are remembered so that growth while
 * typing can be placed without asking the screen. Changes of area or keyboard come in through
 * adjustForSize, while growth starts in the field and is reported to the screen so the table can
 * follow. A bar has to be made with create, which connects the field and the buttons.
 */
#include "messaging_ui/MyConversationInput.h"

#include <algorithm>
#include <cmath>

#include "core/MyTD_Utils.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/stretchable_image.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/text_view.h"
#include "shell/ImageResources.h"

namespace tandivo {

using platform::ui::Rect;
using platform::ui::Size;

namespace {

constexpr double kFieldHeight = 28;
constexpr double kAttachWidth = 40;
constexpr double kMaxSendButtonWidth = 150;
// The field's drawn border lies this far inside its frame: the text is clipped inside it, never drawn over
// or above it when the field scrolls.
constexpr double kFieldBorder = 2;

// Takes the border off at top and bottom: a field 28 high gives a clip 24 high that starts 2
// lower. A field thinner than both borders gives height 0, not a negative one.
Rect insideBorder(const Rect& field) {
    return {field.minX(), field.minY() + kFieldBorder, field.width(), std::max(0.0, field.height() - 2 * kFieldBorder)};
}

int64_t milliseconds(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1000)); }

}  // namespace

// The delegate and the button actions need a shared pointer to the bar, which does not exist while
// the constructor runs, so they are connected here. The actions hold the bar weakly, because the
// bar owns the buttons that hold them.
std::shared_ptr<MyConversationInput> MyConversationInput::create(Rect frame) {
    auto bar = std::make_shared<MyConversationInput>(frame);
    bar->inputField_->setDelegate(bar);
    const std::weak_ptr<MyConversationInput> weakBar = bar;
    bar->sendButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weakBar] {
        if (auto shown = weakBar.lock()) shown->didTapSendButton();
    });
    bar->attachButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weakBar] {
        if (auto shown = weakBar.lock()) shown->didTapAttachButton();
    });
    return bar;
}

MyConversationInput::MyConversationInput(Rect frame)
    : backgroundView_(std::make_shared<platform::ui::View>()),
      stripeLayer_(std::make_shared<platform::ui::View>()),
      fieldBackground_(std::make_shared<platform::ui::ImageView>()),
      inputFieldClippingContainer_(std::make_shared<platform::ui::View>()),
      inputField_(std::make_shared<platform::ui::GrowingTextView>()),
      sendButton_(std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom)),
      attachButton_(std::make_shared<platform::ui::Button>(platform::ui::Button::Type::System)) {
    setFrame(frame);
    setIdentifier("inputPanel");
    const double width = frame.width();
    // The text only sizes the button; the button shows its picture.
    sendButtonWidth_ = std::min(
        kMaxSendButtonWidth,
        platform::ui::TextMetric::width(platform::localizedString("strlocChat_SendButton"),
                                        platform::ui::Font::mediumSystem(17)) + 8);

    backgroundView_->setBackgroundColor({250.0 / 255, 250.0 / 255, 250.0 / 255, 0.98});
    addSubview(backgroundView_);
    stripeLayer_->setBackgroundColor({179.0 / 255, 170.0 / 255, 178.0 / 255, 0.4});
    addSubview(stripeLayer_);

    // The rounded ends keep their shape however wide the field is.
    fieldBackground_->setImage(
        platform::ui::StretchableImage::withCaps(ImageResources::imageNamed("TGInputFieldBackground.png"), 14, 14));
    const Rect fieldFrame(kFieldLeft, 9, width - kFieldLeft - sendButtonWidth_ - 1, kFieldHeight);
    fieldBackground_->setFrame(fieldFrame);
    addSubview(fieldBackground_);
    inputFieldClippingContainer_->setFrame(insideBorder(fieldFrame));
    inputFieldClippingContainer_->setClipsToBounds(true);
    addSubview(inputFieldClippingContainer_);

    inputField_->setIdentifier("inputField");
    inputField_->internalTextView()->setIdentifier("inputTextView");
    // The clipping container starts kFieldBorder below the field's top, so the same amount is
    // taken off here to keep the text at its intended height.
    inputField_->setFrame(Rect(inputFieldInternalEdgeInsets_.left, inputFieldInternalEdgeInsets_.top - kFieldBorder,
                               fieldFrame.width() - inputFieldInternalEdgeInsets_.left, fieldFrame.height()));
    inputField_->setPlaceholder(platform::localizedString("strlocChat_Message"));
    // The field does not animate its own growth; willChangeHeight animates the whole bar instead.
    inputField_->setAnimationDurationMs(0);
    inputField_->setFont(platform::ui::Font::system(16));
    inputField_->setClipsToBounds(true);
    inputField_->setMaxNumberOfLines(maxNumberOfLinesForSize(parentSize_));
    inputFieldClippingContainer_->addSubview(inputField_);

    sendButton_->setIdentifier("sendButton");
    sendButton_->setImage(ImageResources::imageNamed("btn_send_green.png"));
    sendButton_->setEnabled(false);
    sendButton_->setHidden(true);
    addSubview(sendButton_);

    attachButton_->setIdentifier("attachButton");
    attachButton_->setImage(ImageResources::imageNamed("TGAttachButton.png"));
    addSubview(attachButton_);
}

void MyConversationInput::layoutSubviews() {
    const double width = bounds().width();
    const double height = bounds().height();
    backgroundView_->setFrame(Rect(0, 0, width, height));
    // The stripe lies just above the bar's own bounds, so it would vanish if the bar clipped its
    // subviews.
    stripeLayer_->setFrame(Rect(0, -0.5, width, 0.5));
    const Rect field(inputFieldInsets_.left, inputFieldInsets_.top,
                     width - inputFieldInsets_.left - inputFieldInsets_.right - sendButtonWidth_ - 1,
                     height - inputFieldInsets_.top - inputFieldInsets_.bottom);
    fieldBackground_->setFrame(field);
    inputFieldClippingContainer_->setFrame(insideBorder(field));
    // Both buttons are tied to the bottom edge, so they stay beside the last line when the field
    // grows upwards.
    sendButton_->setFrame(Rect(width - sendButtonWidth_, height - kBaseHeight, sendButtonWidth_, kBaseHeight));
    attachButton_->setFrame(Rect(0, height - kBaseHeight, kAttachWidth, kBaseHeight));
}

// The bar never gets lower than kBaseHeight; beyond that, a field 20 taller makes the bar 20
// taller.
double MyConversationInput::heightForInputFieldHeight(double inputFieldHeight) const {
    return std::max(kBaseHeight, inputFieldInsets_.bottom + (inputFieldHeight - 8) + inputFieldInsets_.top);
}

// The limit is strict: a height of exactly 480 still gives 5 lines.
int MyConversationInput::maxNumberOfLinesForSize(Size size) { return size.height > 480 ? 7 : 5; }

// The bar sits directly on the keyboard: in an area 800 high with a keyboard of 300, a bar of 60
// starts at 440.
Rect MyConversationInput::frameFor(Size size, double keyboardHeight, double inputFieldHeight) const {
    const double height = heightForInputFieldHeight(inputFieldHeight);
    return {0, size.height - keyboardHeight - height, size.width, height};
}

// Called with the height the field is about to take, so that value is used and not the field's
// current frame. The area and keyboard are those of the last adjustForSize or changeToSize.
void MyConversationInput::willChangeHeight(platform::ui::GrowingTextView&, double height) {
    const double barHeight = heightForInputFieldHeight(height);
    const Rect frame(0, messageAreaSize_.height - keyboardHeight_ - barHeight, messageAreaSize_.width, barHeight);
    platform::ui::Animation::animate(milliseconds(kGrowthSeconds), [&] {
        setFrame(frame);
        layoutIfNeeded();
    });
    // The screen gets the same duration, so the rows move up along with the bar.
    if (auto screen = conversationViewController.lock()) screen->inputPanel(*this, barHeight, kGrowthSeconds, 0);
}

void MyConversationInput::didChange(platform::ui::GrowingTextView&) { toggleSendButtonEnabled(); }

void MyConversationInput::toggleSendButtonEnabled() {
    // The text is not trimmed here, so spaces alone do show the button; didTapSendButton then
    // ignores the tap.
    const bool hasText = !inputField_->internalTextView()->text().empty();
    sendButton_->setEnabled(hasText);
    sendButton_->setHidden(!hasText);
}

void MyConversationInput::clearInputField() {
    inputField_->internalTextView()->setText("");
    // Changing the inner text view directly leaves the field at its old height until it is told to
    // measure again.
    inputField_->refreshHeight();
    toggleSendButtonEnabled();
}

void MyConversationInput::setText(const std::string& text) {
    inputField_->internalTextView()->setText(text);
    inputField_->refreshHeight();
}

void MyConversationInput::endInputting(bool) {
    auto inner = inputField_->internalTextView();
    if (inner->isFirstResponder()) inner->resignFirstResponder();
}

// Sends the trimmed text but leaves the field untouched; the screen clears it through
// clearInputField once the message has gone out.
void MyConversationInput::didTapSendButton() {
    const std::string text = MyTD_Utils::trimString(inputField_->internalTextView()->text());
    if (text.empty()) return;
    if (auto screen = conversationViewController.lock()) screen->inputTextPanel(*this, text);
}

void MyConversationInput::didTapAttachButton() {
    if (auto screen = conversationViewController.lock()) screen->openAttachOption();
}

void MyConversationInput::adjustForSize(Size size, double keyboardHeight, double duration, int animationCurve) {
    // The former size is read before it is overwritten, since only a change of width makes the
    // text wrap anew. In that case changeToSize lays the field out first, and the call below then
    // reads its new height.
    const Size former = parentSize_;
    parentSize_ = size;
    if (std::abs(former.width - size.width) > kSizeEpsilon) changeToSize(size, keyboardHeight, 0);
    adjustForSize(size, keyboardHeight, duration, inputField_->frame().height(), animationCurve);
}

void MyConversationInput::changeToSize(Size size, double keyboardHeight, double) {
    // The bar only ever changes size at once, so the field's fade across a change is not needed here.
    parentSize_ = size;
    messageAreaSize_ = size;
    keyboardHeight_ = keyboardHeight;
    // The field must be measured at the new width before its height is used for the bar's frame on
    // the next line.
    updateInputFieldLayout();
    setFrame(frameFor(size, keyboardHeight, inputField_->frame().height()));
    layoutIfNeeded();
}

void MyConversationInput::adjustForSize(Size size, double keyboardHeight, double duration, double inputFieldHeight,
                                        int animationCurve) {
    messageAreaSize_ = size;
    keyboardHeight_ = keyboardHeight;
    const Rect frame = frameFor(size, keyboardHeight, inputFieldHeight);
    const auto place = [&] {
        setFrame(frame);
        layoutIfNeeded();
    };
    // A duration of practically 0 places the bar at once, without starting an animation.
    if (duration > kDurationEpsilon) {
        platform::ui::Animation::animate(milliseconds(duration), animationCurve, place);
    } else {
        place();
    }
}

// Wraps the text anew for the width in parentSize_, which the caller must have set. It changes
// only the field; placing the bar is left to changeToSize.
void MyConversationInput::updateInputFieldLayout() {
    auto inner = inputField_->internalTextView();
    const auto selection = inner->selectedRange();
    // Without its delegate the field cannot call willChangeHeight while it is measured, which
    // would animate the bar and move the table in the middle of a size change.
    inputField_->setDelegate({});
    const double width = parentSize_.width - inputFieldInsets_.left - inputFieldInsets_.right - sendButtonWidth_ - 1 -
                         inputFieldInternalEdgeInsets_.left;
    // The height of 0 is only a start; refreshHeight sets the real one from the text, the new
    // width and the line limit.
    inputField_->setFrame(Rect(inputFieldInternalEdgeInsets_.left, inputFieldInternalEdgeInsets_.top - kFieldBorder, width, 0));
    inputField_->setMaxNumberOfLines(maxNumberOfLinesForSize(parentSize_));
    inputField_->refreshHeight();
    // The cursor or selection is put back, in case the new layout has moved it.
    inner->setSelectedRange(selection);
    inputField_->setDelegate(std::static_pointer_cast<MyConversationInput>(shared_from_this()));
}

}  // namespace tandivo
