/*
 * Ties profile details, status and counters to their dictionary keys in one Holder table, created
 * once and returned by reference.
 */
#include "users/MyTD_User_Public.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Public>& MyTD_User_Public::descriptor() {
    using R = MyTD_User_Public;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Public", MyTD_RecordKind::Holder, {
        record::part("details", &R::details),
        record::part("status", &R::status),
        record::part("counters", &R::counters),
    });
    return described;
}

}  // namespace tandivo
