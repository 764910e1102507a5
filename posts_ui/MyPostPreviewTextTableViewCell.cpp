/*
 * Gives the message to a visible label and a hidden, read-only text view, both set together by
 * setMessage so that they never differ.
 */
#include "posts_ui/MyPostPreviewTextTableViewCell.h"

#include "platform/ui/label.h"
#include "platform/ui/text_view.h"

namespace tandivo {

MyPostPreviewTextTableViewCell::MyPostPreviewTextTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    labelMessage()->setIdentifier("labelMessage");
    labelMessage()->setFont(platform::ui::Font::system(14));
    // Zero means no limit on the number of lines, so a long message wraps in full and the row
    // grows with it.
    labelMessage()->setNumberOfLines(0);
    labelMessage()->setLineBreak(platform::ui::LineBreak::WordWrap);
    textViewMessage_ = std::make_shared<platform::ui::TextView>();
    textViewMessage_->setIdentifier("textViewMessage");
    textViewMessage_->setEditable(false);
    textViewMessage_->setHidden(true);
    contentView()->addSubview(textViewMessage_);
}

void MyPostPreviewTextTableViewCell::setMessage(const std::string& message) {
    labelMessage()->setText(message);
    textViewMessage_->setText(message);
}

}  // namespace tandivo
