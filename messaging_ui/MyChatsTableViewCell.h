#pragma once
// The conversation row of the chats tab: the round picture, the title, the time of the last message (green
// while something is unread), the unread pill, and the preview either under the sender's name (groups) or
// alone on two lines (one-to-one conversations, a notice, which names its member itself, and any
// conversation without messages). Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "conversations/MyTD_Conversation.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyChatsTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kNibName = "MyChatsTableViewCell";
    static constexpr const char* kUnreadDateColor = "74BD91";
    static constexpr const char* kReadDateColor = "AAAAAA";

    MyChatsTableViewCell();

    // Fills the row for the conversation: everything at once but the title (empty until the name comes)
    // and the picture (the placeholder until the thumbnail comes).
    void setConversation(const MyTD_Conversation& conversation);
    // The conversation the row shows now.
    const std::string& conversationId() const { return conversationId_; }

    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::ui::Label> senderNameLabel() const { return senderNameLabel_; }
    std::shared_ptr<platform::ui::Label> messageWithSenderLabel() const { return messageWithSenderLabel_; }
    std::shared_ptr<platform::ui::Label> messageWithNoSenderlabel() const { return messageWithNoSenderlabel_; }
    std::shared_ptr<platform::ui::ImageView> imageThread() const { return imageThread_; }
    std::shared_ptr<platform::ui::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::ui::Label> unreadLabel() const { return unreadLabel_; }

    void layoutSubviews() override;
    std::string kindName() const override { return kNibName; }

private:
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> senderNameLabel_;
    std::shared_ptr<platform::ui::Label> messageWithSenderLabel_;
    std::shared_ptr<platform::ui::Label> messageWithNoSenderlabel_;
    std::shared_ptr<platform::ui::ImageView> imageThread_;
    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Label> unreadLabel_;
    std::string conversationId_;
};

}  // namespace tandivo
