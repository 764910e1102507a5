/*
 * Fills and lays out one row of the conversation list: picture, title, date, message preview and
 * unread count. The constructor makes the views once with their fixed fonts; setConversation then
 * sets texts, visibility and the date's colour for the conversation it is given. Title and picture
 * come through ConversationRowArt::fill, which is handed a check against conversationId_, the one
 * piece of state that ties the row to what it shows now. layoutSubviews places the views from the
 * content width and from whether the unread pill is hidden, so setConversation asks for a new
 * layout once the count is set.
 */
#include "messaging_ui/MyChatsTableViewCell.h"

#include <algorithm>

#include "core/MyUtils.h"
#include "messaging_ui/ConversationRowArt.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/summary_label.h"
#include "shell/CellParts.h"

namespace tandivo {
namespace {

constexpr double kPictureSide = 54;
constexpr double kMargin = 8;
constexpr double kDateWidth = 90;
// Height of the unread pill; half of it, 11, is the corner radius that rounds its ends.
constexpr double kPillSide = 22;
constexpr double kLineHeight = 20;

}  // namespace

MyChatsTableViewCell::MyChatsTableViewCell() {
    titleLabel_ = cellLabel("titleLabel", platform::ui::Font::boldSystem(16));
    senderNameLabel_ = cellLabel("senderNameLabel", platform::ui::Font::boldSystem(13));
    messageWithSenderLabel_ = cellLabel("messageWithSenderLabel", platform::ui::Font::system(13));
    messageWithSenderLabel_->setTextColor(platform::ui::Color::darkGray());
    // A preview of what the row opens: its first two lines, ending in "…" when the text needs more.
    messageWithNoSenderlabel_ = std::make_shared<platform::ui::SummaryLabel>(2);
    messageWithNoSenderlabel_->setIdentifier("messageWithNoSenderlabel");
    messageWithNoSenderlabel_->setFont(platform::ui::Font::system(13));
    messageWithNoSenderlabel_->setTextColor(platform::ui::Color::darkGray());
    dateLabel_ = cellLabel("dateLabel", platform::ui::Font::system(12));
    dateLabel_->setAlignment(platform::ui::TextAlignment::Right);
    unreadLabel_ = cellLabel("unreadLabel", platform::ui::Font::boldSystem(12));
    unreadLabel_->setAlignment(platform::ui::TextAlignment::Center);
    unreadLabel_->setTextColor(platform::ui::Color::white());
    unreadLabel_->setBackgroundColor(MyUtils::colorFromHexString(kUnreadDateColor));
    // Hidden until setConversation finds a count of at least 1, so a row not yet filled shows no
    // empty pill.
    unreadLabel_->setHidden(true);
    imageThread_ = std::make_shared<platform::ui::ImageView>();
    imageThread_->setIdentifier("imageThread");
    imageThread_->setContentMode(platform::ui::ContentMode::AspectFill);
    imageThread_->setFrame({kMargin, kMargin, kPictureSide, kPictureSide});
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             imageThread_, titleLabel_, senderNameLabel_, messageWithSenderLabel_, messageWithNoSenderlabel_,
             dateLabel_, unreadLabel_}) {
        contentView()->addSubview(view);
    }
}

// Texts and hidden flags are set in both branches, because a reused row still holds what the
// former conversation left in it. The row must already be owned by a shared_ptr, since
// shared_from_this is called below.
void MyChatsTableViewCell::setConversation(const MyTD_Conversation& conversation) {
    using platform::localizedString;
    // Stored before fill is called: the check handed to fill compares against this id, and with
    // the old one it would refuse the right conversation.
    conversationId_ = conversation.details.conversationId;
    // Emptied so that a reused row does not show the former title while the new one is awaited.
    titleLabel_->setText("");

    const MyTD_Conversation_LastMessage& last = conversation.last_message;
    const std::string preview = last.getPreview();
    // A notice names its member in its own words ("… ha creato la conversazione"): a sender line above it
    // would say the name twice.
    const bool withoutSender = conversation.details.conversation_type == "1_V_1" || last.message_type == "SYSTEM" ||
                               preview == localizedString("strloc_mytd_Message_No_Message");
    senderNameLabel_->setHidden(withoutSender);
    messageWithSenderLabel_->setHidden(withoutSender);
    messageWithNoSenderlabel_->setHidden(!withoutSender);
    if (withoutSender) {
        messageWithNoSenderlabel_->setText(preview);
        senderNameLabel_->setText("");
        messageWithSenderLabel_->setText("");
    } else {
        senderNameLabel_->setText(platform::format("%@:", {last.sender_fullname}));
        messageWithSenderLabel_->setText(preview);
        messageWithNoSenderlabel_->setText("");
    }
    dateLabel_->setText(last.timestamp_creation_asString());

    const int64_t unread = conversation.getUnreadMessagesNum();
    // Colour, pill and count turn on the same threshold and must change together: 3 unread gives
    // the unread colour and a pill reading "3"; 0, or a negative count, gives the read colour, a
    // hidden pill and no text.
    dateLabel_->setTextColor(MyUtils::colorFromHexString(unread >= 1 ? kUnreadDateColor : kReadDateColor));
    unreadLabel_->setHidden(unread < 1);
    unreadLabel_->setText(unread >= 1 ? platform::format("%d", {unread}) : "");
    unreadLabel_->setCornerRadius(kPillSide / 2);
    unreadLabel_->setClipsToBounds(true);
    // The pill is as wide as the count, and the preview takes the room of a pill that does not show.
    setNeedsLayout();

    // Weak, so that waiting for a name or picture does not keep a discarded row alive. The id test
    // then turns away an answer for a conversation this row has stopped showing.
    const std::weak_ptr<MyChatsTableViewCell> weak = std::static_pointer_cast<MyChatsTableViewCell>(shared_from_this());
    ConversationRowArt::fill(conversation, titleLabel_, imageThread_, [weak](const std::string& conversationId) {
        auto self = weak.lock();
        return self && self->conversationId_ == conversationId;
    });
}

void MyChatsTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    imageThread_->setFrame({kMargin, (content.height() - kPictureSide) / 2, kPictureSide, kPictureSide});
    const double x = kMargin * 2 + kPictureSide;
    // For a content area 320 wide, x is 70 and the width 242; the title gets 242 - 90 - 8 = 144
    // and the date starts at 222. The floors at 0 keep a very narrow row from producing negative
    // widths.
    const double width = std::max(0.0, content.width() - x - kMargin);
    const double textWidth = std::max(0.0, width - kDateWidth - kMargin);
    titleLabel_->setFrame({x, kMargin, textWidth, kLineHeight + 2});
    dateLabel_->setFrame({x + width - kDateWidth, kMargin, kDateWidth, kLineHeight});
    const double second = kMargin + kLineHeight + 4;
    const double pillWidth = countBadgeWidth(*unreadLabel_, kPillSide);
    // With that width of 242, a pill 22 wide leaves 212 for the preview, and a hidden one leaves
    // all 242.
    const double messageWidth = std::max(0.0, width - (unreadLabel_->hidden() ? 0 : pillWidth + kMargin));
    senderNameLabel_->setFrame({x, second, messageWidth, kLineHeight - 2});
    messageWithSenderLabel_->setFrame({x, second + kLineHeight - 2, messageWidth, kLineHeight - 2});
    // Covers the same span as the sender line and the message below it, 32 to 68, so both kinds of
    // row fill the same space.
    messageWithNoSenderlabel_->setFrame({x, second, messageWidth, 2 * kLineHeight - 4});
    unreadLabel_->setFrame({x + width - pillWidth, second + 6, pillWidth, kPillSide});
}

}  // namespace tandivo
