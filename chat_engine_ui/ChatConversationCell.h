#pragma once
// A row of the conversation lists ("conversationDMCell", "conversationGroupCell"): the avatar (tag 1), the
// name (2), the last message or a group's status (3), the date (4) and the archived badge (80); a group
// row adds the sender's name (20) over its last message (22). Every text stays on one line, cut at its
// end. Filled by CellConfigurator; made by the lists' tables; main queue only.
#include <memory>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatConversationCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kDirectIdentifier = "conversationDMCell";
    static constexpr const char* kGroupIdentifier = "conversationGroupCell";
    static constexpr double kHeight = 70;
    static constexpr double kAvatarSide = 56;
    static constexpr int kAvatarTag = 1;
    static constexpr int kNameTag = 2;
    static constexpr int kMessageTag = 3;
    static constexpr int kDateTag = 4;
    static constexpr int kSenderTag = 20;
    static constexpr int kGroupMessageTag = 22;
    static constexpr int kArchivedTag = 80;

    explicit ChatConversationCell(bool group);

    std::shared_ptr<platform::ui::ImageView> avatar;
    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::Label> messageLabel;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::Label> archivedLabel;
    // Group rows only (nullptr in direct rows).
    std::shared_ptr<platform::ui::Label> senderLabel;
    std::shared_ptr<platform::ui::Label> groupMessageLabel;

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
};

}  // namespace tandivo::chat
