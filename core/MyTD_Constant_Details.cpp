/*
 * Maps the details' fields to their names in the cloud record and decides availability from the
 * status text.
 */
#include "core/MyTD_Constant_Details.h"

namespace tandivo {

// An exact, case-sensitive comparison: an empty status, as in a new record, or an unknown one
// counts as available.
bool MyTD_Constant_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

const MyTD_RecordDescriptor<MyTD_Constant_Details>& MyTD_Constant_Details::descriptor() {
    using R = MyTD_Constant_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_Constant_Details", MyTD_RecordKind::Field, {
        record::identifier("constantId", &R::constantId),
        record::text("value", &R::value).secret(),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::text("availability_status", &R::availability_status),
    });
    return described;
}

}  // namespace tandivo
