/*
 * Holds a clock, two ticks and an error picture in one view, created once in the constructor.
 * updateMessage derives the marks from the message and switches visibility only, while
 * layoutSubviews sets frames only, so neither depends on the other having run.
 */
#include "alt_conversation/TGDeliveryStatusView.h"

#include "messaging_ui/MessageDeliveryMarks.h"
#include "platform/runtime/device.h"
#include "shell/ImageResources.h"

namespace tandivo {

TGDeliveryStatusView::TGDeliveryStatusView()
    : clockView_(std::make_shared<TGClockProgressView>()),
      checkmark1ImageView_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("TGMessageCheckmark1.png"))),
      checkmark2ImageView_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("TGMessageCheckmark2.png"))),
      errorImageView_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("sent_error.png"))) {
    addSubview(clockView_);
    addSubview(checkmark1ImageView_);
    addSubview(checkmark2ImageView_);
    addSubview(errorImageView_);
    errorImageView_->setHidden(true);
}

void TGDeliveryStatusView::updateMessage(const MyTD_Message& message) {
    platform::assertMainQueue("TGDeliveryStatusView::updateMessage");
    const MessageDeliveryMarks marks = MessageDeliveryMarks::of(message);
    // The clock's animation is stopped as well as hidden, so a view reused for a message already
    // sent doesn't keep animating out of sight.
    if (marks.spinner) {
        clockView_->startAnimating();
    } else {
        clockView_->stopAnimating();
    }
    clockView_->setHidden(!marks.spinner);
    checkmark1ImageView_->setHidden(!marks.firstTick);
    checkmark2ImageView_->setHidden(!marks.secondTick);
    errorImageView_->setHidden(!marks.error);
}

// The clock and the error picture follow the view's size; the ticks keep fixed frames that
// together span x 0 to 15 and y 2 to 13, whatever the bounds.
void TGDeliveryStatusView::layoutSubviews() {
    clockView_->setFrame(bounds());
    checkmark1ImageView_->setFrame({0, 2, 12, 11});
    // The second tick overlaps the first, 3 points to its right.
    checkmark2ImageView_->setFrame({3, 2, 12, 11});
    errorImageView_->setFrame(bounds());
}

}  // namespace tandivo
