#pragma once
// One invitation of the logged user's mailbox: its details, as the cloud holds them, and the local status,
// which is the details' status as the invitation table last saved it. A plain value holder record
// (MyTD_Record): only "details" is read from and written to dictionaries, and the local status never is.
// One thread at a time per copy, any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "conversations/MyTD_Invitation_Details.h"
#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Invitation : MyTD_Record<MyTD_Invitation> {
    MyTD_Invitation_Details details;
    // "PENDING", "ACCEPTED" or "REJECTED": "PENDING" until the record is read back from the table.
    std::string status = "PENDING";

    // The creation time as a date (whole seconds, in milliseconds), none when it is not after 1970.
    std::optional<int64_t> timestamp_creation_asDate() const;
    // That date as the time label of the invitation row; "" without one.
    std::string timestamp_creation_asString() const;

    static const MyTD_RecordDescriptor<MyTD_Invitation>& descriptor();
    bool operator==(const MyTD_Invitation&) const = default;
};

}  // namespace tandivo
