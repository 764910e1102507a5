/*
 * Keeps what a bubble layout is built from and tells sent messages from received ones.
 */
#include "alt_conversation/TGBaseMessageCellLayout.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

TGBaseMessageCellLayout::TGBaseMessageCellLayout(MyTD_Message message, double cellWidth,
                                                 std::weak_ptr<MyConversationCellActions> vc)
    : message_(std::move(message)), vc_(std::move(vc)) {
    setWidth(cellWidth);
}

bool TGBaseMessageCellLayout::isOutgoing() const {
    MyTD_Utils::logCurrentMethod("TGBaseMessageCellLayout:isOutgoing");
    // The logged id is optional: while nobody is logged in, the comparison is false and the
    // message counts as incoming.
    return message_.details.senderId == MyTandivo::dataManager().getUserLoggedId();
}

}  // namespace tandivo
