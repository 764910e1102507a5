#pragma once
// A post's content under posts/<id>/main. A plain value record (MyTD_Record); the posts managers fill,
// store and read it.
//
// Only the title for now, which the conversations code shows; the posts work adds the rest.
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Post_Main : MyTD_Record<MyTD_Post_Main> {
    std::string title;

    static const MyTD_RecordDescriptor<MyTD_Post_Main>& descriptor();
    bool operator==(const MyTD_Post_Main&) const = default;
};

}  // namespace tandivo
