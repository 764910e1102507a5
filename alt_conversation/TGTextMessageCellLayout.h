#pragma once
// A text message in a bubble: the text (a bare "start" becomes a tappable command), the sender line in a
// group, the time and the delivery status under the text. Built on the screen's layout queue.
#include "alt_conversation/TGBubbleMessageCellLayout.h"

namespace tandivo {

class TGTextMessageCellLayout : public TGBubbleMessageCellLayout {
public:
    TGTextMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc);

    void calculateLayout() override;

private:
    void setupAttributedText();
};

}  // namespace tandivo
