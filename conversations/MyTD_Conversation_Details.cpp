#include "conversations/MyTD_Conversation_Details.h"

#include <string_view>
#include <utility>

#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_Media_Picture.h"

namespace tandivo {
namespace {

// Both getters: the picture side of this record's cache entry, announced by its event after a download.
void getPicture(const MyTD_Conversation_Details& details, std::string_view label, const std::string& url,
                const MyTD_Media_Picture::Side& side, MyTD_Conversation_Details::ImageCompletion completion) {
    MyTD_Media_Picture::get(label, MyTD_Media_Manager::getConversation_MediaId(details.conversationId), url, side,
                            MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA,
                            {{MyTD_EVENT_USERINFO_CONVERSATION_ID, details.conversationId}}, std::move(completion));
}

}  // namespace

bool MyTD_Conversation_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

void MyTD_Conversation_Details::getImageWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_Conversation_Details:getImageWithCompletion", image_url, MyTD_Media_Picture::kData,
               std::move(completion));
}

void MyTD_Conversation_Details::getThumbnailWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_Conversation_Details:getThumbnailWithCompletion", thumbnail_url,
               MyTD_Media_Picture::kThumbnail, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Conversation_Details>& MyTD_Conversation_Details::descriptor() {
    using R = MyTD_Conversation_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_Conversation_Details", MyTD_RecordKind::Field, {
        record::identifier("conversationId", &R::conversationId),
        record::text("conversation_type", &R::conversation_type),
        record::identifier("creatorId", &R::creatorId),
        record::identifier("postId", &R::postId).keptOnReset(),
        record::text("with_admin", &R::with_admin),
        record::text("adminId", &R::adminId),
        record::text("name", &R::name),
        record::identifier("streamingId", &R::streamingId),
        record::text("image_url", &R::image_url),
        record::text("thumbnail_url", &R::thumbnail_url),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::text("availability_status", &R::availability_status),
    });
    return described;
}

}  // namespace tandivo
