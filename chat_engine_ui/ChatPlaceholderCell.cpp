/*
 * Builds the row's one label and stretches it across the content view, at the height of a
 * conversation row.
 */
#include "chat_engine_ui/ChatPlaceholderCell.h"

#include "chat_engine_ui/ChatConversationCell.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

ChatPlaceholderCell::ChatPlaceholderCell() : messageLabel(std::make_shared<platform::ui::Label>()) {
    messageLabel->setTag(kTextTag);
    messageLabel->setIdentifier("placeholderLabel");
    messageLabel->setFont(platform::ui::Font::system(15));
    messageLabel->setTextColor(platform::ui::Color::gray());
    messageLabel->setAlignment(platform::ui::TextAlignment::Center);
    contentView()->addSubview(messageLabel);
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    setUserInteractionEnabled(false);
}

// The width is passed through and the height is fixed, however long the text is.
platform::ui::Size ChatPlaceholderCell::sizeThatFits(platform::ui::Size size) const {
    return {size.width, ChatConversationCell::kHeight};
}

void ChatPlaceholderCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    // Padding comes off both sides, and the floor of 0 keeps a row narrower than two paddings from
    // getting a negative width.
    messageLabel->setFrame({kPadding, 0, std::max(0.0, bounds.width() - 2 * kPadding), bounds.height()});
}

}  // namespace tandivo::chat
