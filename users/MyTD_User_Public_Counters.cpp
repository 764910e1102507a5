/*
 * Ties the five public counters and their update time to dictionary keys. Totals are entered as
 * counters and the time as a timestamp with a stamping flag, so a new total belongs among the
 * counter entries, with a matching member in the struct.
 */
#include "users/MyTD_User_Public_Counters.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Public_Counters>& MyTD_User_Public_Counters::descriptor() {
    using R = MyTD_User_Public_Counters;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Public_Counters", MyTD_RecordKind::Field, {
        record::counter("counter_public_messages_sent", &R::counter_public_messages_sent),
        record::counter("counter_public_livestreaming_seconds", &R::counter_public_livestreaming_seconds),
        record::counter("counter_post_created", &R::counter_post_created),
        record::counter("counter_post_likes", &R::counter_post_likes),
        record::counter("counter_post_visualizations", &R::counter_post_visualizations),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
