/*
 * Fills an invitation row in two passes: what is known at once, then the conversation and the
 * inviter as their lookups answer. setInvitation stores the invitation's id first, and the answers
 * compare it on the main queue before they touch a view, so the row can be reused while a lookup
 * is still running. The callbacks hold the cell weakly and do not keep it alive. layoutSubviews
 * places the views from fixed sizes and the content view's current frame.
 */
#include "messaging_ui/MyChatInvitationTableViewCell.h"

#include <algorithm>

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/ConversationRowArt.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/MainQueueHop.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr double kPictureSide = 54;
constexpr double kMargin = 8;
constexpr double kDateWidth = 90;
constexpr double kLineHeight = 20;

}  // namespace

// The hint's text is set here and not in setInvitation, since it is the same for any invitation.
MyChatInvitationTableViewCell::MyChatInvitationTableViewCell() {
    titleLabel_ = std::make_shared<platform::ui::Label>();
    titleLabel_->setIdentifier("titleLabel");
    titleLabel_->setFont(platform::ui::Font::boldSystem(16));
    dateLabel_ = std::make_shared<platform::ui::Label>();
    dateLabel_->setIdentifier("dateLabel");
    dateLabel_->setFont(platform::ui::Font::system(12));
    dateLabel_->setAlignment(platform::ui::TextAlignment::Right);
    dateLabel_->setTextColor(platform::ui::Color::darkGray());
    messageLabel_ = std::make_shared<platform::ui::Label>();
    messageLabel_->setIdentifier("messageLabel");
    messageLabel_->setFont(platform::ui::Font::system(12));
    messageLabel_->setTextColor(platform::ui::Color::darkGray());
    // How to answer keeps its own line whatever the inviter's name, which can only push its own line's end.
    hintLabel_ = std::make_shared<platform::ui::Label>(platform::localizedString("strlocChat_InvitedBy_Info"));
    hintLabel_->setIdentifier("hintLabel");
    hintLabel_->setFont(platform::ui::Font::system(12));
    hintLabel_->setTextColor(platform::ui::Color::darkGray());
    imageThread_ = std::make_shared<platform::ui::ImageView>();
    imageThread_->setIdentifier("imageThread");
    imageThread_->setContentMode(platform::ui::ContentMode::AspectFill);
    // A provisional place; layoutSubviews centres the picture vertically once the row's height is
    // known.
    imageThread_->setFrame({kMargin, kMargin, kPictureSide, kPictureSide});
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{imageThread_, titleLabel_,
                                                                                        dateLabel_, messageLabel_, hintLabel_}) {
        contentView()->addSubview(view);
    }
}

// An empty name leaves the localized text and a trailing space, which is what the row shows until
// the inviter is found.
std::string MyChatInvitationTableViewCell::invitedByText(const std::string& inviterName) {
    using platform::localizedString;
    return platform::format("%@ %@", {localizedString("strlocChat_InvitedBy"), inviterName});
}

void MyChatInvitationTableViewCell::setInvitation(const MyTD_Invitation& invitation) {
    // Must come before the two lookups: their answers are tested against this id, and with the old
    // one still in place they would be dropped.
    invitationId_ = invitation.details.invitationId;
    dateLabel_->setText(invitation.timestamp_creation_asString());
    // A reused row would otherwise show the previous group's name until the lookup answers, or for
    // good if it finds nothing.
    titleLabel_->setText("");
    // Invitations are to groups; the conversation's own kind replaces it once it is looked up.
    ConversationRowArt::showPlaceholder(*imageThread_, "PRIVATE_GROUP");
    setConversationDetails(invitation);
    setInviter(invitation);
}

// Does not set invitationId_ itself, so it expects setInvitation to have stored the same
// invitation; for another one the answer is dropped.
void MyChatInvitationTableViewCell::setConversationDetails(const MyTD_Invitation& invitation) {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!conversations) return;
    const std::weak_ptr<MyChatInvitationTableViewCell> weak =
        std::static_pointer_cast<MyChatInvitationTableViewCell>(shared_from_this());
    const MainQueueHop hop;
    conversations->getConversation(
        invitation.details.conversationId,
        [hop, weak, invitationId = invitation.details.invitationId](const std::optional<MyTD_Conversation>& conversation,
                                                                   const std::optional<platform::Error>&) {
            // Without a conversation the placeholder picture and the empty title stay.
            if (!conversation) return;
            // The conversation is copied into the closure, as the reference need not outlive this
            // callback.
            hop([weak, invitationId, conversation = *conversation] {
                auto self = weak.lock();
                if (!self || !self->shows(invitationId)) return;
                // The predicate ignores its string argument and answers by invitation id; it is
                // false once the cell is gone or shows another invitation.
                ConversationRowArt::fill(conversation, self->titleLabel_, self->imageThread_,
                                         [weak, invitationId](const std::string&) {
                                             auto shown = weak.lock();
                                             return shown && shown->shows(invitationId);
                                         });
            });
        });
}

void MyChatInvitationTableViewCell::setInviter(const MyTD_Invitation& invitation) {
    // Replaces the former inviter's name at once, and remains if the lookup fails.
    messageLabel_->setText(invitedByText(""));
    auto users = MyTandivo::dataManager().usersPublicManager();
    if (!users) return;
    const std::weak_ptr<MyChatInvitationTableViewCell> weak =
        std::static_pointer_cast<MyChatInvitationTableViewCell>(shared_from_this());
    const MainQueueHop hop;
    users->getUserPublic(invitation.details.invited_by_UserId,
                         [hop, weak, invitationId = invitation.details.invitationId](
                             const std::optional<MyTD_User_Public>& inviter, const std::optional<platform::Error>& error) {
                             if (!inviter || error) return;
                             hop([weak, invitationId, name = inviter->details.fullname()] {
                                 auto self = weak.lock();
                                 if (self && self->shows(invitationId)) self->messageLabel_->setText(invitedByText(name));
                             });
                         });
}

void MyChatInvitationTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    imageThread_->setFrame({kMargin, (content.height() - kPictureSide) / 2, kPictureSide, kPictureSide});
    // With a content width of 320, x is 70 and width is 242: the title gets 144, and the date runs
    // from 222 to 312, leaving the margin free at the right.
    const double x = kMargin * 2 + kPictureSide;
    const double width = std::max(0.0, content.width() - x - kMargin);
    titleLabel_->setFrame({x, kMargin, std::max(0.0, width - kDateWidth - kMargin), kLineHeight + 2});
    dateLabel_->setFrame({x + width - kDateWidth, kMargin, kDateWidth, kLineHeight});
    // The lines stack without overlap: title 8 to 30, message 32 to 50, hint 50 to 68. Changing
    // kLineHeight moves them all.
    messageLabel_->setFrame({x, kMargin + kLineHeight + 4, width, kLineHeight - 2});
    hintLabel_->setFrame({x, kMargin + 2 * kLineHeight + 2, width, kLineHeight - 2});
}

}  // namespace tandivo
