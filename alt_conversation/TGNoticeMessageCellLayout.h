#pragma once
// A centred line of white text on a rounded grey background (a system notice, a date separator): the text
// at most three quarters of the cell wide, the background around it by the kind's insets. The background
// picture is made once per process and shared. Built on the screen's layout queue, then read on the main
// queue.
#include <memory>
#include <string>

#include "alt_conversation/MyConversationCellActions.h"
#include "conversations/MyTD_Message.h"
#include "platform/foundation/work_count.h"
#include "platform/ui/chat_cell_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/stretchable_image.h"
#include "platform/ui/styled_text.h"

namespace tandivo {

class TGNoticeMessageCellLayout : public platform::ui::ChatCellLayout {
public:
    // The 20 x 20 round picture stretched behind the text, made once.
    static std::shared_ptr<const platform::ui::StretchableImage> systemMessageBackground();

    std::string reuseIdentifier() const override { return reuseIdentifier_; }
    void calculateLayout() override;

    // Counted: a screen that walks its rows to find one reads each row's message here.
    const MyTD_Message& mytd_message() const {
        platform::countWork(platform::Work::ShownMessagesRead);
        return message_;
    }
    std::shared_ptr<MyConversationCellActions> vc() const { return vc_.lock(); }
    const std::shared_ptr<const platform::ui::StretchableImage>& backgroundImage() const { return backgroundImage_; }
    platform::ui::Rect backgroundImageViewFrame() const { return backgroundImageViewFrame_; }
    // The text shown and its label's frame (the kinds name them after what they show).
    const platform::ui::StyledText& labelText() const { return text_; }
    platform::ui::Rect labelFrame() const { return labelFrame_; }

protected:
    TGNoticeMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc,
                              std::string reuseIdentifier, platform::ui::EdgeInsets insets);

    platform::ui::StyledText text_;
    platform::ui::Rect labelFrame_;

private:
    MyTD_Message message_;
    std::weak_ptr<MyConversationCellActions> vc_;
    std::string reuseIdentifier_;
    platform::ui::EdgeInsets insets_;
    std::shared_ptr<const platform::ui::StretchableImage> backgroundImage_;
    platform::ui::Rect backgroundImageViewFrame_;
};

}  // namespace tandivo
