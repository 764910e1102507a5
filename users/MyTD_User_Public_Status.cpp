/*
 * Describes the one field of the presence record to the record machinery, and derives its date
 * form on request.
 */
#include "users/MyTD_User_Public_Status.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

int64_t MyTD_User_Public_Status::last_online_timestamp_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(last_online_timestamp);
}

const MyTD_RecordDescriptor<MyTD_User_Public_Status>& MyTD_User_Public_Status::descriptor() {
    using R = MyTD_User_Public_Status;
    // Built on the first call and shared by later ones; the language guards that first build
    // between threads.
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Public_Status", MyTD_RecordKind::Field, {
        record::timestamp("last_online_timestamp", &R::last_online_timestamp, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
