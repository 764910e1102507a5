/*
 * Fills the views that bubble cells share from a measured layout, and passes user actions on:
 * options requests go to the screen, link taps to the cell's delegate. The bubble picture goes in
 * at construction and the status views when addStatusViews runs, which keeps the picture at the
 * back. As cells are reused, both apply methods have to run for a new layout.
 */
#include "alt_conversation/TGBubbleMessageCell.h"

#include <nlohmann/json.hpp>

#include "alt_conversation/TGBubbleMessageCellLayout.h"
#include "platform/ui/text_highlight.h"

namespace tandivo {

TGBubbleMessageCell::TGBubbleMessageCell()
    : bubbleImageView_(std::make_shared<platform::ui::ImageView>()),
      timeLabel_(std::make_shared<platform::ui::Label>()),
      usernameLabel_(std::make_shared<platform::ui::Label>()),
      deliveryStatusView_(std::make_shared<TGDeliveryStatusView>()) {
    bubbleView()->addSubview(bubbleImageView_);
}

void TGBubbleMessageCell::addStatusViews() {
    bubbleView()->addSubview(timeLabel_);
    bubbleView()->addSubview(usernameLabel_);
    bubbleView()->addSubview(deliveryStatusView_);
}

void TGBubbleMessageCell::applyBubbleImage(const TGBubbleMessageCellLayout& layout) {
    bubbleImageView_->setFrame(layout.bubbleImageViewFrame());
    const TGBubbleStyle::Picture& picture = isHighlight() ? layout.highlightBubbleImage() : layout.bubbleImage();
    if (picture) bubbleImageView_->setImage(*picture);
}

void TGBubbleMessageCell::applyStatus(const TGBubbleMessageCellLayout& layout) {
    usernameLabel_->setFrame(layout.usernameLabelFrame());
    usernameLabel_->setAttributedText(layout.attributedUsername());
    // A label draws past an empty frame; a bubble without a sender line shows no name.
    usernameLabel_->setHidden(layout.usernameLabelFrame().size.height <= 0);
    timeLabel_->setFrame(layout.timeLabelFrame());
    timeLabel_->setAttributedText(layout.attributedTime());
    deliveryStatusView_->setFrame(layout.deliveryStatusViewFrame());
    deliveryStatusView_->updateMessage(layout.mytd_message());
    vc_ = layout.weakVc();
    // Kept as a copy, so openOptions does not depend on the layout staying alive.
    msg_ = layout.mytd_message();
}

void TGBubbleMessageCell::openOptions() {
    // Does nothing before a layout has been applied or once the screen is gone.
    if (auto vc = vc_.lock(); vc && msg_) vc->openOnLongClickOnMessage(*msg_);
}

void TGBubbleMessageCell::forwardHighlightTaps(platform::ui::RichLabel& label) {
    // The label lives inside this cell, so the cell outlives every tap it forwards.
    label.setHighlightTapAction([this](const platform::ui::StyledText& text, size_t index) {
        // The index may lie past the text: with 5 characters, 0 to 4 pass and 5 is dropped.
        if (index >= text.length()) return;
        const auto highlight = text.highlightAt(index);
        // A highlight that carries no data is only styling, so there is nothing to hand over.
        if (!highlight || highlight->userInfo.empty()) return;
        if (auto delegate = this->delegate()) delegate->didTapLink(*this, highlight->userInfo);
    });
}

}  // namespace tandivo
