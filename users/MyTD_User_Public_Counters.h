#pragma once
// A member's public counters (users/<uid>/public/counters): messages in public groups, live-video seconds,
// posts created, likes and views of the member's posts. The users cloud manager merges one changed
// counter at a time through setSingleCounter. A plain value record (MyTD_Record): one thread at a time per copy.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Public_Counters : MyTD_Record<MyTD_User_Public_Counters> {
    int64_t counter_public_messages_sent = 0;
    int64_t counter_public_livestreaming_seconds = 0;
    int64_t counter_post_created = 0;
    int64_t counter_post_likes = 0;
    int64_t counter_post_visualizations = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_User_Public_Counters>& descriptor();
    bool operator==(const MyTD_User_Public_Counters&) const = default;
};

}  // namespace tandivo
