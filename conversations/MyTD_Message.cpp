/*
 * Answers questions about one message from two separate sources: the sending tests read the local
 * status, while the received and read tests ask the recipients part. The descriptor ties the parts
 * to their dictionary names.
 */
#include "conversations/MyTD_Message.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

bool MyTD_Message::isSending() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isSending");
    return status == "SENDING";
}

bool MyTD_Message::isSent() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isSent");
    // An exact match: a status that has moved on to "RECEIVED" or "READ" answers false.
    return status == "SENT";
}

bool MyTD_Message::isStatusFailed() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isStatusFailed");
    return status == "FAILED";
}

bool MyTD_Message::isReceived() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isReceived");
    return recipients.isReceivedAtLeastByOne();
}

bool MyTD_Message::isReadByAll() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isReadByAll");
    return recipients.isReadByAll();
}

bool MyTD_Message::isSentByMe() const {
    MyTD_Utils::logCurrentMethod("MyTD_Message:isSentByMe");
    // The logged id is optional, and an empty optional equals no string, not even an empty
    // senderId.
    return details.senderId == MyTandivo::dataManager().getUserLoggedId();
}

const MyTD_RecordDescriptor<MyTD_Message>& MyTD_Message::descriptor() {
    // Built once, on the first call, and shared from then on.
    static const MyTD_RecordDescriptor<MyTD_Message> described("MyTD_Message", MyTD_RecordKind::Holder, {
        record::part("details", &MyTD_Message::details),
        record::part("media", &MyTD_Message::media),
        record::part("recipients", &MyTD_Message::recipients),
        record::local(&MyTD_Message::status),
    });
    return described;
}

}  // namespace tandivo
