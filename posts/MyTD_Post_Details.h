#pragma once
// A post's identity under posts/<id>/details: its id, section, author, type, public discussion
// conversation, times and availability. A plain value record (MyTD_Record, field record) inside a
// MyTD_Post; one thread at a time per copy, any thread.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Post_Details : MyTD_Record<MyTD_Post_Details> {
    std::string postId;
    std::string sectionId;
    std::string creatorId;
    // "TYPE_NORMAL" or "TYPE_EVENT".
    std::string post_type;
    // The post's "PUBLIC_GROUP" discussion.
    std::string conversationId;
    // Server times, milliseconds; 0 while unknown.
    int64_t timestamp_creation = 0;
    int64_t timestamp_update = 0;
    // "DISABLED" hides the post; anything else, "" included, shows it.
    std::string availability_status;

    // The times as dates: whole seconds.
    int64_t timestamp_creation_AsDate() const;
    int64_t timestamp_update_AsDate() const;
    bool isStatusAvailable() const;

    static const MyTD_RecordDescriptor<MyTD_Post_Details>& descriptor();
    bool operator==(const MyTD_Post_Details&) const = default;
};

}  // namespace tandivo
