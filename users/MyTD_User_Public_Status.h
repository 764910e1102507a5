#pragma once
// A member's presence as a last-seen time (users/<uid>/public/status). Every cloud write of it goes out
// as the server-timestamp placeholder, so the value held here is the one the status listener brought
// back. A plain value record (MyTD_Record): filled and read on any thread, one thread at a time per copy.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Public_Status : MyTD_Record<MyTD_User_Public_Status> {
    int64_t last_online_timestamp = 0;

    // last_online_timestamp in whole seconds (the milliseconds dropped), as the profile screens show it.
    int64_t last_online_timestamp_AsDate() const;

    static const MyTD_RecordDescriptor<MyTD_User_Public_Status>& descriptor();
    bool operator==(const MyTD_User_Public_Status&) const = default;
};

}  // namespace tandivo
