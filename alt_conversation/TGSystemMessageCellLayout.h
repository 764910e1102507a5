#pragma once
// A system notice in the conversation: its time and its line, centred on the rounded grey background.
// Built on the screen's layout queue.
#include "alt_conversation/TGNoticeMessageCellLayout.h"

namespace tandivo {

class TGSystemMessageCellLayout : public TGNoticeMessageCellLayout {
public:
    static constexpr platform::ui::EdgeInsets textLabelInsets{2, 7, 2, 5};

    TGSystemMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc);

    const platform::ui::StyledText& attributedText() const { return text_; }
    platform::ui::Rect textLabelFrame() const { return labelFrame_; }
};

}  // namespace tandivo
