/*
 * Creates the row's views once and places them by hand at fixed heights inside a 70-point row. The
 * constructor's flag decides whether the two group labels exist, so layout tests them before use.
 * Tags and identifiers let a view be found without the members.
 */
#include "chat_engine_ui/ChatConversationCell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

// The avatar spans 10 to 66, and another 10 points of gap give 76.
constexpr double kLeft = 76;
// As wide as the longest time a row writes, "circa un minuto fa" (18 characters at 12 points).
constexpr double kDateWidth = 132;
constexpr double kBadgeWidth = 80;

std::shared_ptr<platform::ui::Label> label(int tag, const char* identifier, double size, platform::ui::View& parent) {
    auto made = std::make_shared<platform::ui::Label>();
    made->setTag(tag);
    made->setIdentifier(identifier);
    made->setFont(platform::ui::Font::system(size));
    parent.addSubview(made);
    return made;
}

}  // namespace

ChatConversationCell::ChatConversationCell(bool group) : avatar(std::make_shared<platform::ui::ImageView>()) {
    auto& content = *contentView();
    avatar->setTag(kAvatarTag);
    avatar->setIdentifier("conversationAvatar");
    avatar->setContentMode(platform::ui::ContentMode::AspectFill);
    content.addSubview(avatar);
    nameLabel = label(kNameTag, "conversationName", 17, content);
    messageLabel = label(kMessageTag, "conversationMessage", 14, content);
    dateLabel = label(kDateTag, "conversationDate", 12, content);
    dateLabel->setAlignment(platform::ui::TextAlignment::Right);
    dateLabel->setTextColor(platform::ui::Color::gray());
    archivedLabel = label(kArchivedTag, "archivedBadge", 11, content);
    archivedLabel->setAlignment(platform::ui::TextAlignment::Center);
    archivedLabel->setTextColor(platform::ui::Color::gray());
    // Hidden until a row needs it; layoutSubviews reads this state to decide how wide the message
    // may be.
    archivedLabel->setHidden(true);
    if (group) {
        senderLabel = label(kSenderTag, "conversationSender", 13, content);
        senderLabel->setTextColor(platform::ui::Color::darkGray());
        groupMessageLabel = label(kGroupMessageTag, "conversationGroupMessage", 14, content);
    }
}

platform::ui::Size ChatConversationCell::sizeThatFits(platform::ui::Size size) const { return {size.width, kHeight}; }

void ChatConversationCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The name ends exactly where the date begins: at width 320 it gets 320 - 76 - 132 = 112
    // points, less kPadding.
    const double textWidth = std::max(0.0, width - kLeft - kDateWidth - kPadding);
    const double fullWidth = std::max(0.0, width - kLeft - kPadding);
    avatar->setFrame({10, (kHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide});
    nameLabel->setFrame({kLeft, 8, textWidth, 24});
    dateLabel->setFrame({width - kDateWidth - kPadding, 10, kDateWidth, 18});
    archivedLabel->setFrame({width - kBadgeWidth - kPadding, 44, kBadgeWidth, 16});
    // A visible badge shares the message's height range, so the texts give up its 80 points plus a
    // gap of 4. Showing or hiding the badge therefore needs a new layout pass.
    const double messageWidth = archivedLabel->hidden() ? fullWidth : std::max(0.0, fullWidth - kBadgeWidth - 4);
    messageLabel->setFrame({kLeft, 38, messageWidth, 22});
    // The sender fills 32 to 49 and its message 49 to 67, across the 38 to 60 that messageLabel
    // uses.
    if (senderLabel) senderLabel->setFrame({kLeft, 32, messageWidth, 17});
    if (groupMessageLabel) groupMessageLabel->setFrame({kLeft, 49, messageWidth, 18});
}

}  // namespace tandivo::chat
