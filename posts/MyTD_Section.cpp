/*
 * Describes a section as a holder of two parts, so its dictionary is handled by the details' and
 * counters' own descriptors.
 */
#include "posts/MyTD_Section.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Section>& MyTD_Section::descriptor() {
    static const MyTD_RecordDescriptor<MyTD_Section> described("MyTD_Section", MyTD_RecordKind::Holder, {
        record::part("details", &MyTD_Section::details),
        record::part("counters", &MyTD_Section::counters),
    });
    return described;
}

}  // namespace tandivo
