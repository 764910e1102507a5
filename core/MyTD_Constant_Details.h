#pragma once
// One remote constant as the cloud holds it under constants/<id>/details: identifier, value, update time
// and availability. A plain value record (MyTD_Record): the constants managers fill, store and read it,
// on any thread, one thread at a time per copy.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Constant_Details : MyTD_Record<MyTD_Constant_Details> {
    std::string constantId;
    // The value as the cloud holds it; some constants are pass values, so the log never shows it.
    std::string value;
    int64_t timestamp_update = 0;
    std::string availability_status;

    // False only for "DISABLED" exactly.
    bool isStatusAvailable() const;

    static const MyTD_RecordDescriptor<MyTD_Constant_Details>& descriptor();
    bool operator==(const MyTD_Constant_Details&) const = default;
};

}  // namespace tandivo
