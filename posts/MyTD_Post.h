#pragma once
// A news post: the record of posts/<id>, a holder of its details, counters and main content. A plain
// value record (MyTD_Record, holder): a dictionary naming only some parts changes only those. The posts
// managers fill, store and read it; one thread at a time per copy.
#include <string>
#include <vector>

#include "core/MyTD_Record.h"
#include "posts/MyTD_Post_Counters.h"
#include "posts/MyTD_Post_Details.h"
#include "posts/MyTD_Post_Main.h"

namespace tandivo {

struct MyTD_Post : MyTD_Record<MyTD_Post> {
    MyTD_Post_Details details;
    MyTD_Post_Counters counters;
    MyTD_Post_Main main;

    // "TYPE_NORMAL", "TYPE_EVENT".
    static std::vector<std::string> getAllPostType();
    // The string table's text of the event type for "TYPE_EVENT", of the normal type for anything else.
    static std::string getPostTypeDescription(const std::string& postType);

    static const MyTD_RecordDescriptor<MyTD_Post>& descriptor();
    bool operator==(const MyTD_Post&) const = default;
};

}  // namespace tandivo
