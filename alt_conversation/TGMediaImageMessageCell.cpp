/*
 * Shows a picture message by copying the frames and text a finished layout holds into the cell's
 * views, then fetching the thumbnail separately. setLayout runs on each reuse: it empties the
 * image view, then starts a request whose answer is matched by message id before it is shown.
 * Touches go to a clear button over the bubble, which passes taps and long presses on to the
 * screen.
 */
#include "alt_conversation/TGMediaImageMessageCell.h"

#include "alt_conversation/TGMediaImageMessageCellLayout.h"
#include "shell/MainQueueHop.h"
#include "platform/ui/long_press_gesture_recognizer.h"

namespace tandivo {

TGMediaImageMessageCell::TGMediaImageMessageCell()
    : textLabel_(std::make_shared<platform::ui::RichLabel>()),
      thumbnailImageView_(std::make_shared<platform::ui::ImageView>()),
      messageButton_(std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom)) {
    textLabel_->setVerticalAlignment(platform::ui::TextVerticalAlignment::Top);
    forwardHighlightTaps(*textLabel_);
    thumbnailImageView_->setContentMode(platform::ui::ContentMode::AspectFit);
    bubbleView()->addSubview(textLabel_);
    bubbleView()->addSubview(thumbnailImageView_);
    addStatusViews();

    // The button and its recogniser live inside this cell, so the cell outlives their calls.
    messageButton_->setBackgroundColor(platform::ui::Color::clear());
    messageButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { openMedia(); });
    auto longPress = std::make_shared<platform::ui::LongPressGestureRecognizer>(
        [this](platform::ui::LongPressGestureRecognizer& recognizer) {
            // Only the Began state counts: the recogniser reports further states for the same
            // press, and each would open the options again.
            if (recognizer.state() == platform::ui::LongPressGestureRecognizer::State::Began) openOptions();
        });
    longPress->setCancelsTouchesInView(false);
    messageButton_->addGestureRecognizer(longPress);
    // Added after the caption and the thumbnail, so the button lies above them and gets the
    // touches.
    bubbleView()->addSubview(messageButton_);
}

void TGMediaImageMessageCell::openMedia() {
    // Does nothing when the cell has no screen or no message.
    if (auto vc = conversationViewController(); vc && msg()) vc->openImageOnMessage(*msg());
}

void TGMediaImageMessageCell::setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) {
    TGBaseMessageCell::setLayout(layout);
    const auto* image = dynamic_cast<const TGMediaImageMessageCellLayout*>(layout.get());
    // A layout of another kind goes to the base class only; this cell's own views keep what they
    // had.
    if (!image) return;
    textLabel_->setFrame(image->textLabelFrame());
    textLabel_->setTextLayout(image->textLayout());
    applyBubbleImage(*image);
    thumbnailImageView_->setFrame(image->thumbnailImageViewFrame());
    // A reused cell never shows the picture of the message it showed before.
    thumbnailImageView_->setImage(std::optional<platform::media::Image>{});
    applyStatus(*image);
    messageButton_->setFrame(image->bubbleImageViewFrame());
    // Comes after the image is emptied, so that an answer arriving at once could not be wiped by
    // that step.
    requestThumbnail(image->mytd_message());
}

// The callbacks hold the cell weakly and the id by value, so a slow fetch neither keeps the cell
// alive nor relies on the message reference, which may be gone by then.
void TGMediaImageMessageCell::requestThumbnail(const MyTD_Message& message) {
    const std::string messageId = message.details.messageId;
    auto weakCell = std::weak_ptr<platform::ui::View>(weak_from_this());
    message.media.getThumbnailMessageId(
        messageId, [weakCell, messageId, hop = MainQueueHop()](const std::optional<platform::media::Image>& thumbnail,
                                                const std::optional<platform::Error>&) {
            // A failed fetch leaves the image view empty; the error itself is not used.
            if (!thumbnail) return;
            // The fetch may answer on another queue, and the cell may show another message by then.
            hop([weakCell, messageId, thumbnail] {
                auto cell = std::static_pointer_cast<TGMediaImageMessageCell>(weakCell.lock());
                // If the cell asked for message A and was then reused for B, A's answer finds B's
                // id here and is dropped. The cast above holds because the pointer was taken from
                // this very cell.
                if (!cell || !cell->msg() || cell->msg()->details.messageId != messageId) return;
                cell->thumbnailImageView_->setImage(thumbnail);
            });
        });
}

}  // namespace tandivo
