/*
 * Runs the message bar: it places the field, buttons and background, follows the container and the
 * keyboard, and hands trimmed text to the screen. Size and keyboard changes enter through
 * sizeOrKeyboardChanged, which lays the field out again when the width differs and then moves the
 * panel through adjustForSize; growth of the field enters through willChangeHeight. The paths
 * share messageAreaSize_ and keyboardHeight_, which keep the bar's bottom edge on the keyboard's
 * top. The constructor only builds the views, so setUp must follow once a shared pointer owns the
 * panel.
 */
#include "alt_conversation/TGChatInputTextPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MyTD_Utils.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/stretchable_image.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/text_view.h"
#include "shell/ImageResources.h"

namespace tandivo {

using namespace platform::ui;

namespace {

// Used both to measure the title and to draw it; if the two differed, the button's width would no
// longer fit its text.
constexpr Font kSendFont = Font::mediumSystem(17);
constexpr double kSendTitleInset = 4;
// The field picture's round ends, which keep their size.
constexpr int kFieldCap = 14;
constexpr double kFieldFontSize = 16;
// Durations this short count as none, and widths this close as the same.
constexpr double kNoDurationSeconds = std::numeric_limits<double>::epsilon();
constexpr double kSameWidth = std::numeric_limits<float>::epsilon();

Color rgb255(int r, int g, int b, double alpha) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }

std::shared_ptr<Button> imageButton(const char* imageName, const char* identifier) {
    auto button = std::make_shared<Button>(Button::Type::System);
    button->setImage(ImageResources::imageNamed(imageName));
    button->setIdentifier(identifier);
    return button;
}

}  // namespace

TGChatInputTextPanel::TGChatInputTextPanel(Rect frame)
    : ChatInputPanel(frame),
      backgroundView_(std::make_shared<View>()),
      stripe_(std::make_shared<View>()),
      fieldBackground_(std::make_shared<ImageView>()),
      inputFieldClippingContainer_(std::make_shared<View>()),
      inputField_(std::make_shared<GrowingTextView>()),
      sendButton_(std::make_shared<Button>(Button::Type::System)),
      attachButton_(imageButton("TGAttachButton.png", "attachButton")),
      micButton_(imageButton("TGMicButton.png", "micButton")) {
    backgroundView_->setBackgroundColor(rgb255(250, 250, 250, 0.98));
    stripe_->setBackgroundColor(rgb255(179, 170, 178, 0.4));
    addSubview(backgroundView_);
    addSubview(stripe_);

    // Measured once, and needed before fieldWidth, which is what the left inset, the button and a
    // 1-point gap leave: a 320-point frame with a 50-point button gives 320 - 41 - 50 - 1 = 228.
    sendButtonWidth_ = sendButtonWidthFor(platform::localizedString("strlocChat_SendButton"));
    const double fieldWidth = std::max(0.0, frame.width() - inputFieldInsets.left - sendButtonWidth_ - 1);
    fieldBackground_->setFrame({inputFieldInsets.left, inputFieldInsets.top, fieldWidth, 28});
    // A rounded field of any height: the picture's round ends stay, its middle stretches.
    const auto field = ImageResources::imageNamed("TGInputFieldBackground.png");
    fieldBackground_->setImage(StretchableImage::withCaps(field, kFieldCap, kFieldCap));
    addSubview(fieldBackground_);
    inputFieldClippingContainer_->setClipsToBounds(true);
    inputFieldClippingContainer_->setFrame(fieldBackground_->frame());
    addSubview(inputFieldClippingContainer_);

    inputField_->internalTextView()->setIdentifier("messageField");
    inputField_->setPlaceholder(platform::localizedString("strlocChat_Message"));
    inputField_->setFont(Font::system(kFieldFontSize));
    inputField_->setAnimationDurationMs(0);
    inputField_->setBackgroundColor(Color::clear());
    inputField_->setClipsToBounds(true);
    inputField_->internalTextView()->setBackgroundColor(Color::clear());
    inputField_->setFrame({inputFieldInternalEdgeInsets.left, inputFieldInternalEdgeInsets.top, fieldWidth, 28});
    // parentSize_ has not been set yet, so this cap is provisional until updateInputFieldLayout
    // applies the container's real height.
    inputField_->setMaxNumberOfLines(maxNumberOfLinesForSize(parentSize_));
    inputFieldClippingContainer_->addSubview(inputField_);

    sendButton_->setIdentifier("sendButton");
    sendButton_->setTitle(platform::localizedString("strlocChat_SendButton"));
    sendButton_->setTitleColor(rgb255(0, 126, 229, 1));
    sendButton_->setTitleColor(rgb255(142, 142, 147, 1), ControlState::Disabled);
    sendButton_->setFont(kSendFont);
    // The button is its title's width plus 8: the title keeps all of it, 4 a side.
    sendButton_->setContentInsets({0, kSendTitleInset, 0, kSendTitleInset});
    // Matches what toggleSendButtonEnabled gives for an empty field.
    sendButton_->setEnabled(false);
    sendButton_->setHidden(true);
    addSubview(sendButton_);
    addSubview(attachButton_);
    // The microphone has nothing to record to: it only holds the send button's place.
    addSubview(micButton_);
}

// Kept out of the constructor because shared_from_this needs an existing shared owner. The closing
// layout gives the buttons their first frames, which the constructor leaves unset.
void TGChatInputTextPanel::setUp() {
    auto self = std::static_pointer_cast<TGChatInputTextPanel>(shared_from_this());
    inputField_->setDelegate(self);
    sendButton_->addTarget(self, &TGChatInputTextPanel::didTapSendButton, ControlEvent::TouchUpInside);
    attachButton_->addTarget(self, &TGChatInputTextPanel::didTapAttachButton, ControlEvent::TouchUpInside);
    layoutSubviews();
}

// A title 34 points wide gives 42; titles wider than 142 points hit the cap of 150.
double TGChatInputTextPanel::sendButtonWidthFor(const std::string& title) {
    return std::min(kSendButtonMaxWidth, TextMetric::width(title, kSendFont) + 2 * kSendTitleInset);
}

// With insets of 9 and 8, a field of 56 gives 56 - 8 + 17 = 65. Any field up to 36 high gives the
// base 45, so the bar starts growing only beyond that.
double TGChatInputTextPanel::heightForInputFieldHeight(double fieldHeight) {
    return std::max(kBaseHeight, fieldHeight - 8 + inputFieldInsets.top + inputFieldInsets.bottom);
}

int TGChatInputTextPanel::maxNumberOfLinesForSize(Size size) {
    if (size.height <= 320) return 3;
    if (size.height <= 480) return 5;
    return 7;
}

// Looks at the raw text, so spaces alone already bring up the send button; didTapSendButton trims
// them and then sends nothing.
void TGChatInputTextPanel::toggleSendButtonEnabled() {
    const bool hasText = !inputField_->text().empty();
    sendButton_->setEnabled(hasText);
    sendButton_->setHidden(!hasText);
    micButton_->setHidden(hasText);
}

void TGChatInputTextPanel::clearInputField() {
    platform::assertMainQueue("TGChatInputTextPanel::clearInputField");
    inputField_->setText("");
    inputField_->refreshHeight();
    // Called directly so that the buttons are right whether or not the field reports a text set
    // from code.
    toggleSendButtonEnabled();
}

void TGChatInputTextPanel::setText(const std::string& text) {
    platform::assertMainQueue("TGChatInputTextPanel::setText");
    inputField_->setText(text);
    inputField_->refreshHeight();
}

void TGChatInputTextPanel::didTapSendButton() {
    const std::string text = MyTD_Utils::trimString(inputField_->text());
    if (text.empty()) return;
    // The lock keeps the screen alive during the call; once the screen is gone, the tap does
    // nothing.
    if (auto screen = conversationViewController()) screen->inputTextPanel(*this, text);
}

void TGChatInputTextPanel::didTapAttachButton() {
    if (auto screen = conversationViewController()) screen->openAttachOption();
}

void TGChatInputTextPanel::sizeOrKeyboardChanged(Size size, double keyboardHeight, int64_t durationMs, int curve) {
    platform::assertMainQueue("TGChatInputTextPanel::sizeOrKeyboardChanged");
    const Size previous = parentSize_;
    parentSize_ = size;
    // A new width can rewrap the text, so the field is laid out first, without animation. Only
    // then does the next line read its height, which would otherwise belong to the old width. A
    // change of keyboard alone skips this step.
    if (std::abs(previous.width - size.width) > kSameWidth) sizeChanged(size, keyboardHeight, 0);
    adjustForSize(size, keyboardHeight, durationMs, inputField_->frame().height(), curve);
}

// Puts the panel's bottom edge at size.height - keyboardHeight and stores both values for
// willChangeHeight. The closure copies its arguments, and the same closure serves the animated and
// the immediate case; a duration of 0 runs it at once.
void TGChatInputTextPanel::adjustForSize(Size size, double keyboardHeight, int64_t durationMs, double inputFieldHeight,
                                         int curve) {
    auto change = [this, size, keyboardHeight, inputFieldHeight] {
        messageAreaSize_ = size;
        keyboardHeight_ = keyboardHeight;
        const double height = heightForInputFieldHeight(inputFieldHeight);
        setFrame({0, size.height - keyboardHeight - height, size.width, height});
        layoutSubviews();
    };
    if (durationMs / 1000.0 > kNoDurationSeconds) Animation::animate(durationMs, curve, change);
    else change();
}

void TGChatInputTextPanel::sizeChanged(Size size, double keyboardHeight, int64_t durationMs) {
    platform::assertMainQueue("TGChatInputTextPanel::sizeChanged");
    parentSize_ = size;
    messageAreaSize_ = size;
    keyboardHeight_ = keyboardHeight;
    const bool animated = durationMs / 1000.0 > kNoDurationSeconds;
    const Point containerOrigin = inputFieldClippingContainer_->frame().origin;
    std::shared_ptr<ImageView> snapshot;
    if (animated) {
        // The old text fades out where it was while the field re-lays underneath, so nothing jumps.
        snapshot = Snapshot::snapshotView(*inputField_->internalTextView());
        // The field's frame is in the clipping container's coordinates, while the snapshot is
        // added to the panel, so the container's origin is added: a field at (0, -3.5) in a
        // container at (41, 9) lands at (41, 5.5).
        Rect at = inputField_->frame();
        snapshot->setFrame({at.origin.x + containerOrigin.x, at.origin.y + containerOrigin.y, at.width(), at.height()});
        addSubview(snapshot);
    }
    // Must come after the snapshot, which needs the old wrapping, and before the height is read,
    // which needs the new one.
    updateInputFieldLayout();
    const double height = heightForInputFieldHeight(inputField_->frame().height());
    const Rect panelFrame{0, size.height - keyboardHeight - height, size.width, height};
    if (!animated) {
        setFrame(panelFrame);
        return;
    }
    inputField_->setAlpha(0);
    Animation::animate(
        durationMs,
        [&] {
            setFrame(panelFrame);
            // Run inside the animation so the background and buttons move with the panel; the
            // container's origin is read after it, as it may have changed.
            layoutSubviews();
            inputField_->setAlpha(1);
            const Point origin = inputFieldClippingContainer_->frame().origin;
            const Rect at = inputField_->frame();
            snapshot->setFrame({at.origin.x + origin.x, at.origin.y + origin.y, at.width(), at.height()});
            snapshot->setAlpha(0);
        },
        [snapshot](bool) { snapshot->removeFromSuperview(); });
}

// Detaches the delegate while measuring, so the new height does not come back through
// willChangeHeight and start a second animation; the caller places the panel itself. The delegate
// must be put back at the end, or typing would no longer grow the bar or switch the buttons.
void TGChatInputTextPanel::updateInputFieldLayout() {
    auto inner = inputField_->internalTextView();
    const TextRange selection = inner->selectedRange();
    inputField_->setDelegate({});
    const double width = std::max(0.0, parentSize_.width - inputFieldInsets.left - inputFieldInsets.right -
                                           sendButtonWidth_ - 1 - inputFieldInternalEdgeInsets.left);
    // The height of 0 is a placeholder: refreshHeight sets the real one from the text at this
    // width, and callers then read it from the frame.
    inputField_->setFrame({inputFieldInternalEdgeInsets.left, inputFieldInternalEdgeInsets.top, width, 0});
    inner->setFrame({0, 0, width, 0});
    inputField_->setMaxNumberOfLines(maxNumberOfLinesForSize(parentSize_));
    inputField_->refreshHeight();
    inner->setSelectedRange(selection);
    inputField_->setDelegate(std::static_pointer_cast<TGChatInputTextPanel>(shared_from_this()));
}

// The animated flag is ignored, and nothing happens unless the field holds the focus.
void TGChatInputTextPanel::endInput(bool) {
    auto inner = inputField_->internalTextView();
    if (inner->isFirstResponder()) inner->resignFirstResponder();
}

// Grows the bar upwards. In an area 568 high with a keyboard of 216, a field of 56 makes a panel
// of 65 at y = 568 - 216 - 65 = 287, where the 45-point bar sat at 307; the bottom stays at 352.
void TGChatInputTextPanel::willChangeHeight(GrowingTextView&, double height) {
    const double panelHeight = heightForInputFieldHeight(height);
    Animation::animate(kGrowMs, [&] {
        setFrame({0, messageAreaSize_.height - keyboardHeight_ - panelHeight, messageAreaSize_.width, panelHeight});
        layoutSubviews();
    });
    // Passes on the panel's height, not the field's, with the duration used above so that others
    // can move in step.
    heightWillChange(panelHeight, kGrowMs, static_cast<int>(AnimationCurve::EaseInOut));
}

// Works from the bounds alone, so the panel's frame must be set first. The input field itself is
// not placed here; updateInputFieldLayout does that.
void TGChatInputTextPanel::layoutSubviews() {
    const Rect b = bounds();
    const double w = b.width();
    const double h = b.height();
    backgroundView_->setFrame({0, 0, w, h});
    // Sits just above the panel's top edge, outside its bounds, so the panel must not clip its
    // subviews.
    stripe_->setFrame({0, -0.5, w, 0.5});
    const EdgeInsets& i = inputFieldInsets;
    fieldBackground_->setFrame({i.left, i.top, std::max(0.0, w - i.left - i.right - sendButtonWidth_ - 1),
                                std::max(0.0, h - i.top - i.bottom)});
    inputFieldClippingContainer_->setFrame(fieldBackground_->frame());
    // Buttons hang from the bottom edge, so they stay beside the last line as the bar grows: in a
    // 65-point bar they start at y = 20.
    sendButton_->setFrame({w - sendButtonWidth_, h - kBaseHeight, sendButtonWidth_, kBaseHeight});
    micButton_->setFrame(sendButton_->frame());
    attachButton_->setFrame({0, h - kBaseHeight, kAttachButtonWidth, kBaseHeight});
}

}  // namespace tandivo
