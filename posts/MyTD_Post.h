#pragma once
// A news post: the record of posts/<id>, a holder of its details and its main content. A plain value
// record (MyTD_Record, holder); the posts managers fill, store and read it.
#include "core/MyTD_Record.h"
#include "posts/MyTD_Post_Details.h"
#include "posts/MyTD_Post_Main.h"

namespace tandivo {

struct MyTD_Post : MyTD_Record<MyTD_Post> {
    MyTD_Post_Details details;
    MyTD_Post_Main main;

    static const MyTD_RecordDescriptor<MyTD_Post>& descriptor();
    bool operator==(const MyTD_Post&) const = default;
};

}  // namespace tandivo
