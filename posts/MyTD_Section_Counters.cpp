/*
 * Ties each section counter to its dictionary key, along with the time stamped on creation and
 * update.
 */
#include "posts/MyTD_Section_Counters.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Section_Counters>& MyTD_Section_Counters::descriptor() {
    using R = MyTD_Section_Counters;
    // Built once, on the first call, even when threads race to it. The strings are the stored
    // keys; changing one loses touch with existing data.
    static const MyTD_RecordDescriptor<R> described("MyTD_Section_Counters", MyTD_RecordKind::Field, {
        record::counter("counter_post_created", &R::counter_post_created),
        record::counter("counter_post_likes", &R::counter_post_likes),
        record::counter("counter_post_visualizations", &R::counter_post_visualizations),
        record::counter("counter_messages_sent", &R::counter_messages_sent),
        record::counter("counter_livestreaming_seconds", &R::counter_livestreaming_seconds),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
