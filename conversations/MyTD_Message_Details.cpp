/*
 * Describes how a message's own fields map to their dictionary names, and derives dates and
 * visibility from them. The descriptor also decides which times are stamped in which written form.
 */
#include "conversations/MyTD_Message_Details.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

int64_t MyTD_Message_Details::timestamp_creation_AsDate() const {
    // Example: 1700000000999 milliseconds become 1700000000 seconds.
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

int64_t MyTD_Message_Details::timestamp_update_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_update);
}

// The comparison is exact, so "" and "disabled" both count as available.
bool MyTD_Message_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

const MyTD_RecordDescriptor<MyTD_Message_Details>& MyTD_Message_Details::descriptor() {
    using R = MyTD_Message_Details;
    // timestamp_creation is stamped in the creation form only, so an update sends the value held
    // here; timestamp_update is stamped in both forms.
    static const MyTD_RecordDescriptor<R> described("MyTD_Message_Details", MyTD_RecordKind::Field, {
        record::identifier("messageId", &R::messageId),
        record::identifier("conversationId", &R::conversationId),
        record::identifier("conversation_type", &R::conversation_type),
        record::identifier("message_type", &R::message_type),
        record::identifier("senderId", &R::senderId),
        record::text("sender_fullname", &R::sender_fullname),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::text("text", &R::text),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::text("availability_status", &R::availability_status),
    });
    return described;
}

}  // namespace tandivo
