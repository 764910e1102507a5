#pragma once
// A section's counters under sections/<id>/counters: posts created, their likes and openings, messages
// sent, seconds of live streaming and the time of their last change. A plain value record (MyTD_Record,
// field record) inside a MyTD_Section; the counters listener merges single children with setSingleCounter.
// One thread at a time per copy.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Section_Counters : MyTD_Record<MyTD_Section_Counters> {
    int64_t counter_post_created = 0;
    int64_t counter_post_likes = 0;
    int64_t counter_post_visualizations = 0;
    int64_t counter_messages_sent = 0;
    int64_t counter_livestreaming_seconds = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_Section_Counters>& descriptor();
    bool operator==(const MyTD_Section_Counters&) const = default;
};

}  // namespace tandivo
