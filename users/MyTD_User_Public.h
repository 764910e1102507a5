#pragma once
// The public part of a member (users/<uid>/public): profile details, last-online status and counters,
// readable by every member. A plain value holder record (MyTD_Record): a dictionary naming only some parts
// changes only those. Filled and read on any thread, one thread at a time per copy.
#include "core/MyTD_Record.h"
#include "users/MyTD_User_Public_Counters.h"
#include "users/MyTD_User_Public_Details.h"
#include "users/MyTD_User_Public_Status.h"

namespace tandivo {

struct MyTD_User_Public : MyTD_Record<MyTD_User_Public> {
    MyTD_User_Public_Details details;
    MyTD_User_Public_Status status;
    MyTD_User_Public_Counters counters;

    static const MyTD_RecordDescriptor<MyTD_User_Public>& descriptor();
    bool operator==(const MyTD_User_Public&) const = default;
};

}  // namespace tandivo
