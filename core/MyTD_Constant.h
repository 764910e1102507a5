#pragma once
// A remote constant: the record of one child of the cloud's constants node, whose only part is its
// details. A plain value record (MyTD_Record, holder): the constants managers fill, store and read it, on
// any thread, one thread at a time per copy.
#include "core/MyTD_Constant_Details.h"
#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Constant : MyTD_Record<MyTD_Constant> {
    MyTD_Constant_Details details;

    static const MyTD_RecordDescriptor<MyTD_Constant>& descriptor();
    bool operator==(const MyTD_Constant&) const = default;
};

}  // namespace tandivo
