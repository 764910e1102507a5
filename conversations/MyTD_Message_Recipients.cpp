#include "conversations/MyTD_Message_Recipients.h"

#include <algorithm>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

MyTD_Message_Recipient* MyTD_Message_Recipients::getUserById(std::string_view userId) { return getById(userId); }

const MyTD_Message_Recipient* MyTD_Message_Recipients::getUserById(std::string_view userId) const {
    return getById(userId);
}

MyTD_Message_Recipient& MyTD_Message_Recipients::insertUpdateRecipient(const MyTD_Message_Recipient& recipient) {
    return insertUpdate(recipient);
}

int64_t MyTD_Message_Recipients::getMaxTimestampUpdate() const { return getMaxOf(&MyTD_Message_Recipient::timestamp_update); }

std::vector<MyTD_Message_Recipient> MyTD_Message_Recipients::getUsersWithTimestampUpdate(int64_t time) const {
    return getAllAt(&MyTD_Message_Recipient::timestamp_update, time);
}

bool MyTD_Message_Recipients::isReceivedAtLeastByOne() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message_Recipients:isReceivedAtLeastByOne");
    return std::any_of(elements.begin(), elements.end(),
                       [](const MyTD_Message_Recipient& recipient) { return recipient.status == "RECEIVED"; });
}

bool MyTD_Message_Recipients::isReadByAll() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message_Recipients:isReadByAll");
    const auto me = MyTandivo::dataManager().getUserLoggedId();
    return std::all_of(elements.begin(), elements.end(), [&](const MyTD_Message_Recipient& recipient) {
        return recipient.userId == me || recipient.status == "READ";
    });
}

}  // namespace tandivo
