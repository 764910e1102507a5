#pragma once
// A post's identity under posts/<id>/details: its id, its public discussion conversation and its creation
// time. A plain value record (MyTD_Record); the posts managers fill, store and read it.
//
// Only the fields the members and conversations code reads for now; the posts work adds the rest.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Post_Details : MyTD_Record<MyTD_Post_Details> {
    std::string postId;
    std::string conversationId;
    // Server time of the creation, milliseconds.
    int64_t timestamp_creation = 0;

    // The creation time as a date: whole seconds.
    int64_t timestamp_creation_AsDate() const;

    static const MyTD_RecordDescriptor<MyTD_Post_Details>& descriptor();
    bool operator==(const MyTD_Post_Details&) const = default;
};

}  // namespace tandivo
