#include "posts/MyTD_Post_Details.h"

namespace tandivo {

int64_t MyTD_Post_Details::timestamp_creation_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

const MyTD_RecordDescriptor<MyTD_Post_Details>& MyTD_Post_Details::descriptor() {
    using R = MyTD_Post_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Details", MyTD_RecordKind::Field, {
        record::identifier("postId", &R::postId),
        record::identifier("conversationId", &R::conversationId),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
    });
    return described;
}

}  // namespace tandivo
