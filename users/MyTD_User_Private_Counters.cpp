/*
 * Ties the three private counters and their update time to dictionary keys. The key strings are
 * written out separately from the member names: renaming a member leaves the dictionary as it is,
 * while changing a string changes the key.
 */
#include "users/MyTD_User_Private_Counters.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Private_Counters>& MyTD_User_Private_Counters::descriptor() {
    using R = MyTD_User_Private_Counters;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Private_Counters", MyTD_RecordKind::Field, {
        record::counter("counter_private_conversation_created", &R::counter_private_conversation_created),
        record::counter("counter_private_livestreaming_seconds", &R::counter_private_livestreaming_seconds),
        record::counter("counter_private_messages_sent", &R::counter_private_messages_sent),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
