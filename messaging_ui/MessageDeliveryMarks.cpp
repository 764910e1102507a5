/*
 * Picks an outgoing message's marks by testing its states in a fixed order, the first match
 * winning.
 */
#include "messaging_ui/MessageDeliveryMarks.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"

namespace tandivo {

MessageDeliveryMarks MessageDeliveryMarks::of(const MyTD_Message& message) {
    if (message.details.senderId != MyTandivo::dataManager().getUserLoggedId()) return {};
    if (message.isStatusFailed()) return {false, false, false, true};
    // The values run spinner, first tick, second tick, so read by all shows both ticks.
    if (message.isReadByAll()) return {false, true, true};
    if (message.isSending()) return {true, false, false};
    if (message.isSent()) return {false, true, false};
    return {};
}

}  // namespace tandivo
