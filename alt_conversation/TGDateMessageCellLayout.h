#pragma once
// A date separator ("December 13") centred on the rounded grey background. Nothing maps a message to it
// yet. Built on the screen's layout queue.
#include "alt_conversation/TGNoticeMessageCellLayout.h"

namespace tandivo {

class TGDateMessageCellLayout : public TGNoticeMessageCellLayout {
public:
    static constexpr platform::ui::EdgeInsets dateLabelInsets{2, 10, 2, 10};

    TGDateMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc);

    const platform::ui::StyledText& attributedDate() const { return text_; }
    platform::ui::Rect dateLabelFrame() const { return labelFrame_; }
};

}  // namespace tandivo
