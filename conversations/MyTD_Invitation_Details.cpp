/*
 * Binds each member of the details to its dictionary key.
 */
#include "conversations/MyTD_Invitation_Details.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Invitation_Details>& MyTD_Invitation_Details::descriptor() {
    using R = MyTD_Invitation_Details;
    // The same keys name the values in the cloud node and in the table's stored JSON, so data
    // already written under a key is not read after it is renamed.
    static const MyTD_RecordDescriptor<R> described("MyTD_Invitation_Details", MyTD_RecordKind::Field, {
        record::identifier("invitationId", &R::invitationId),
        record::identifier("conversationId", &R::conversationId),
        record::identifier("invited_UserId", &R::invited_UserId),
        record::identifier("invited_by_UserId", &R::invited_by_UserId),
        record::text("status", &R::status),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
    });
    return described;
}

}  // namespace tandivo
