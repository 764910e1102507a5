/*
 * Ties the four parts of the private record to their dictionary keys in a Holder table, built on
 * the first call and shared by reference afterwards.
 */
#include "users/MyTD_User_Private.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Private>& MyTD_User_Private::descriptor() {
    using R = MyTD_User_Private;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Private", MyTD_RecordKind::Holder, {
        record::part("conversations", &R::conversations),
        record::part("posts", &R::posts),
        record::part("counters", &R::counters),
        record::part("details", &R::details),
    });
    return described;
}

}  // namespace tandivo
