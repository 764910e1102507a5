#pragma once
// A news section: the record of sections/<id>, a holder of its details. A plain value record (MyTD_Record,
// holder); the sections managers fill, store and read it.
#include "core/MyTD_Record.h"
#include "posts/MyTD_Section_Details.h"

namespace tandivo {

struct MyTD_Section : MyTD_Record<MyTD_Section> {
    MyTD_Section_Details details;

    static const MyTD_RecordDescriptor<MyTD_Section>& descriptor();
    bool operator==(const MyTD_Section&) const = default;
};

}  // namespace tandivo
