#pragma once
// The invitation row of the chats tab: the group's round picture and name, the time of the invitation,
// who invited the member on one line (a long name ends in "…") and, always on a line of its own below, how
// to answer. The lookups (the conversation, the inviter) answer later; an
// answer for an invitation the row no longer shows is dropped, and an inviter who cannot be found leaves
// an empty name. Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "conversations/MyTD_Invitation.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyChatInvitationTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kNibName = "MyChatInvitationTableViewCell";

    MyChatInvitationTableViewCell();

    // Fills the row: the time, the placeholders, then the conversation and the inviter as they come.
    void setInvitation(const MyTD_Invitation& invitation);
    // The title and picture of the invitation's conversation, once it is looked up.
    void setConversationDetails(const MyTD_Invitation& invitation);
    // The invitation the row shows now.
    const std::string& invitationId() const { return invitationId_; }

    std::shared_ptr<platform::ui::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::ui::Label> messageLabel() const { return messageLabel_; }
    std::shared_ptr<platform::ui::Label> hintLabel() const { return hintLabel_; }
    std::shared_ptr<platform::ui::ImageView> imageThread() const { return imageThread_; }

    // "%@ %@" of the invited-by text and the inviter's full name; the closing text has the line below.
    static std::string invitedByText(const std::string& inviterName);

    void layoutSubviews() override;
    std::string kindName() const override { return kNibName; }

private:
    void setInviter(const MyTD_Invitation& invitation);
    bool shows(const std::string& invitationId) const { return invitationId_ == invitationId; }

    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    std::shared_ptr<platform::ui::Label> hintLabel_;
    std::shared_ptr<platform::ui::ImageView> imageThread_;
    std::string invitationId_;
};

}  // namespace tandivo
