#pragma once
// A news section: the record of sections/<id>, a holder of its details and counters. A plain value record
// (MyTD_Record, holder): a dictionary naming only one part changes only that one. The sections managers
// fill, store and read it; one thread at a time per copy.
#include "core/MyTD_Record.h"
#include "posts/MyTD_Section_Counters.h"
#include "posts/MyTD_Section_Details.h"

namespace tandivo {

struct MyTD_Section : MyTD_Record<MyTD_Section> {
    MyTD_Section_Details details;
    MyTD_Section_Counters counters;

    static const MyTD_RecordDescriptor<MyTD_Section>& descriptor();
    bool operator==(const MyTD_Section&) const = default;
};

}  // namespace tandivo
