#pragma once
// The part every bubble layout shares: the message shown, the screen it is shown on, the bubble's margin
// in the cell and its frame, and which side it sits on. Built and computed on the screen's layout queue,
// then read on the main queue (see ChatCellLayout).
#include <memory>
#include <string>

#include "alt_conversation/MyConversationCellActions.h"
#include "conversations/MyTD_Message.h"
#include "platform/foundation/work_count.h"
#include "platform/ui/chat_cell_layout.h"
#include "platform/ui/geometry.h"

namespace tandivo {

class TGBaseMessageCellLayout : public platform::ui::ChatCellLayout {
public:
    TGBaseMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc);

    std::string reuseIdentifier() const override { return reuseIdentifier_; }
    void calculateLayout() override {}

    // Counted: a screen that walks its rows to find one reads each row's message here.
    const MyTD_Message& mytd_message() const {
        platform::countWork(platform::Work::ShownMessagesRead);
        return message_;
    }
    // A newer copy of the same message (its delivery marks); the frames stay as computed.
    void setMytd_message(MyTD_Message message) { message_ = std::move(message); }
    std::shared_ptr<MyConversationCellActions> vc() const { return vc_.lock(); }
    const std::weak_ptr<MyConversationCellActions>& weakVc() const { return vc_; }

    static constexpr platform::ui::EdgeInsets bubbleViewMargin{4, 2, 4, 2};
    platform::ui::Rect bubbleViewFrame() const { return bubbleViewFrame_; }
    // The logged member sent the message.
    bool isOutgoing() const;

protected:
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    platform::ui::Rect bubbleViewFrame_;

private:
    MyTD_Message message_;
    std::weak_ptr<MyConversationCellActions> vc_;
    std::string reuseIdentifier_ = "TGBaseMessageCell";
};

}  // namespace tandivo
