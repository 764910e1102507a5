/*
 * Describes how one conversation row maps to its dictionary: each entry pairs a key string with a
 * field, and marks on single entries change how that field is treated.
 */
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Private_Conversation>& MyTD_User_Private_Conversation::descriptor() {
    using R = MyTD_User_Private_Conversation;
    // The chained tracingKeyPositions() runs once, while the static is initialised, and its result
    // is what every later call returns. last_message_read_timestamp is entered as a number, unlike
    // the three timestamp entries, since 0 is a real watermark there.
    static const MyTD_RecordDescriptor<R> described =
        MyTD_RecordDescriptor<R>("MyTD_User_Private_Conversation", MyTD_RecordKind::Field, {
            record::identifier("conversationId", &R::conversationId),
            record::text("conversation_type", &R::conversation_type).notCopied(),
            record::text("status", &R::status),
            record::text("status_notifications", &R::status_notifications),
            record::timestamp("timestamp_invited", &R::timestamp_invited),
            record::timestamp("timestamp_joined", &R::timestamp_joined),
            record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
            record::text("last_message_readId", &R::last_message_readId),
            record::number("last_message_read_timestamp", &R::last_message_read_timestamp),
        }).tracingKeyPositions();
    return described;
}

}  // namespace tandivo
