/*
 * Describes the constant's record through a descriptor built on the first call and shared by later
 * ones.
 */
#include "core/MyTD_Constant.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Constant>& MyTD_Constant::descriptor() {
    static const MyTD_RecordDescriptor<MyTD_Constant> described("MyTD_Constant", MyTD_RecordKind::Holder, {
        record::part("details", &MyTD_Constant::details),
    });
    return described;
}

}  // namespace tandivo
