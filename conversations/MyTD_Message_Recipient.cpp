/*
 * Maps one recipient's user id, status and update time to their dictionary names, with the time
 * stamped in both the creation and the update form.
 */
#include "conversations/MyTD_Message_Recipient.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Message_Recipient>& MyTD_Message_Recipient::descriptor() {
    using R = MyTD_Message_Recipient;
    static const MyTD_RecordDescriptor<R> described("MyTD_Message_Recipient", MyTD_RecordKind::Field, {
        record::identifier("userId", &R::userId),
        record::text("status", &R::status),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
