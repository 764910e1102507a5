/*
 * Builds a two-line contact row, with an optional remove button whose presence is fixed at
 * construction. Layout reads that presence from removeButton being non-null, so plain and member
 * rows must be reused under separate identifiers.
 */
#include "chat_engine_ui/ChatUserCell.h"

#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

constexpr double kRemoveWidth = 110;

}  // namespace

ChatUserCell::ChatUserCell(bool member)
    : fullnameLabel(std::make_shared<platform::ui::Label>()), useridLabel(std::make_shared<platform::ui::Label>()) {
    fullnameLabel->setTag(kFullnameTag);
    fullnameLabel->setIdentifier("userFullname");
    fullnameLabel->setFont(platform::ui::Font::system(17));
    useridLabel->setTag(kUserIdTag);
    useridLabel->setIdentifier("userId");
    useridLabel->setFont(platform::ui::Font::system(12));
    contentView()->addSubview(fullnameLabel);
    contentView()->addSubview(useridLabel);
    if (member) {
        removeButton = std::make_shared<platform::ui::Button>();
        removeButton->setTag(kRemoveTag);
        removeButton->setIdentifier("removeMemberButton");
        removeButton->setTitleColor(platform::ui::Color::red());
        contentView()->addSubview(removeButton);
    }
}

platform::ui::Size ChatUserCell::sizeThatFits(platform::ui::Size size) const { return {size.width, kHeight}; }

void ChatUserCell::layoutSubviews() {
    // The base class lays out first, so the content view's bounds read below are current.
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    const double right = removeButton ? kRemoveWidth : 0;
    // A member row gives up 110 points for its button: in a content view 320 wide the button
    // starts at 210. The clamp at zero keeps a very narrow row from getting a negative width.
    const double width = std::max(0.0, bounds.width() - 2 * kPadding - right);
    fullnameLabel->setFrame({kPadding, 6, width, 24});
    useridLabel->setFrame({kPadding, 32, width, 18});
    if (removeButton) removeButton->setFrame({bounds.width() - kRemoveWidth, 0, kRemoveWidth, bounds.height()});
}

}  // namespace tandivo::chat
