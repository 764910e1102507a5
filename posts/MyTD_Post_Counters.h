#pragma once
// A post's counters under posts/<id>/counters: likes, openings, messages sent, seconds of live streaming
// and the time of their last change. A plain value record (MyTD_Record, field record) inside a MyTD_Post;
// the counters listener merges single children with setSingleCounter. One thread at a time per copy.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Post_Counters : MyTD_Record<MyTD_Post_Counters> {
    int64_t counter_likes = 0;
    int64_t counter_visualizations = 0;
    int64_t counter_messages_sent = 0;
    int64_t counter_streaming_seconds = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_Post_Counters>& descriptor();
    bool operator==(const MyTD_Post_Counters&) const = default;
};

}  // namespace tandivo
