/*
 * Converts a post's stored times to dates, decides whether it is available, and describes its
 * record fields.
 */
#include "posts/MyTD_Post_Details.h"

namespace tandivo {

int64_t MyTD_Post_Details::timestamp_creation_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

int64_t MyTD_Post_Details::timestamp_update_AsDate() const { return MyTD_Utils::getDateFromTimestamp(timestamp_update); }

// The comparison is exact and case-sensitive, so "disabled" in lower case still counts as
// available.
bool MyTD_Post_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

const MyTD_RecordDescriptor<MyTD_Post_Details>& MyTD_Post_Details::descriptor() {
    using R = MyTD_Post_Details;
    // The two times differ in their tag: timestamp_creation is marked for creation alone,
    // timestamp_update for creation and update. Swapping the tags would compile.
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Details", MyTD_RecordKind::Field, {
        record::identifier("postId", &R::postId),
        record::identifier("sectionId", &R::sectionId),
        record::identifier("creatorId", &R::creatorId),
        record::text("post_type", &R::post_type),
        record::identifier("conversationId", &R::conversationId),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::text("availability_status", &R::availability_status),
    });
    return described;
}

}  // namespace tandivo
