/*
 * Describes the counters record by pairing each key with its member.
 */
#include "posts/MyTD_Post_Counters.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Post_Counters>& MyTD_Post_Counters::descriptor() {
    using R = MyTD_Post_Counters;
    // The four counts are declared as counters, while timestamp_update is a timestamp tagged for
    // creation and update. A new field needs an entry here as well as its member.
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Counters", MyTD_RecordKind::Field, {
        record::counter("counter_likes", &R::counter_likes),
        record::counter("counter_visualizations", &R::counter_visualizations),
        record::counter("counter_messages_sent", &R::counter_messages_sent),
        record::counter("counter_streaming_seconds", &R::counter_streaming_seconds),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
