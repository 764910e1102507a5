#pragma once
// A post's content under posts/<id>/main: title, text, the date of an event post and the attachments. A
// plain value record (MyTD_Record, field record) inside a MyTD_Post; one thread at a time per copy.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"
#include "posts/MyTD_Post_Main_Medias.h"

namespace tandivo {

struct MyTD_Post_Main : MyTD_Record<MyTD_Post_Main> {
    std::string title;
    std::string message;
    // The event's date for a "TYPE_EVENT" post, milliseconds; 0 when none.
    int64_t event_date = 0;
    int64_t timestamp_update = 0;
    MyTD_Post_Main_Medias medias;

    // event_date as a date: whole seconds.
    int64_t eventDate_AsDate() const;

    static const MyTD_RecordDescriptor<MyTD_Post_Main>& descriptor();
    bool operator==(const MyTD_Post_Main&) const = default;
};

}  // namespace tandivo
