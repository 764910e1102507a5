/*
 * Copies a notice layout's frames, background and styled text into two views, the label added
 * after the background so that it is drawn over it.
 */
#include "alt_conversation/TGNoticeMessageCell.h"

#include "alt_conversation/TGNoticeMessageCellLayout.h"

namespace tandivo {

TGNoticeMessageCell::TGNoticeMessageCell()
    : backgroundImageView_(std::make_shared<platform::ui::ImageView>()),
      label_(std::make_shared<platform::ui::Label>()) {
    // Zero lifts the line limit, so the label can show each row the layout measured.
    label_->setNumberOfLines(0);
    itemView()->addSubview(backgroundImageView_);
    itemView()->addSubview(label_);
}

void TGNoticeMessageCell::setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) {
    ChatItemCell::setLayout(layout);
    const auto* notice = dynamic_cast<const TGNoticeMessageCellLayout*>(layout.get());
    if (!notice) return;
    backgroundImageView_->setFrame(notice->backgroundImageViewFrame());
    // The layout's constructor sets this pointer from the shared picture, so it is not null here.
    backgroundImageView_->setImage(*notice->backgroundImage());
    label_->setFrame(notice->labelFrame());
    label_->setAttributedText(notice->labelText());
}

}  // namespace tandivo
