/*
 * Fetches a message's attachment or thumbnail through the shared media fetch and describes the
 * attachment's fields. Both getters build their request in one helper and differ in address, side
 * and the function that converts the bytes. The record keeps no message id, so the caller must
 * pass the id of the message that holds it.
 */
#include "conversations/MyTD_Message_Media.h"

#include <string_view>
#include <utility>

#include "core/MyTD_Media_Fetch.h"
#include "core/MyTD_Media_Manager.h"

namespace tandivo {
namespace {

MyTD_Media_Fetch::Request request(const std::string& messageId, std::string_view label, const std::string& address,
                                  MyTD_Media_Fetch::Side side) {
    // The same media id names the cache entry and travels in the posted event, so an observer can
    // match the event to its message.
    const std::string mediaId = MyTD_Media_Manager::getMessage_MediaId(messageId);
    return {label, address, mediaId, side, MyTD_EVENT_MESSAGE_UPDATED_MEDIA, {{MyTD_EVENT_USERINFO_MEDIA_ID, mediaId}}};
}

}  // namespace

void MyTD_Message_Media::getDataMessageId(const std::string& messageId, DataCompletion completion) const {
    // The fetch's own result is dropped, so the bytes reach the caller only through the
    // completion.
    MyTD_Media_Fetch::fetch<platform::Bytes>(
        request(messageId, "MyTD_Message_Media:getDataMessageId", file_url, MyTD_Media_Fetch::Side::Data),
        &MyTD_Media_Fetch::asData, std::move(completion));
}

std::optional<platform::media::Image> MyTD_Message_Media::getThumbnailMessageId(const std::string& messageId,
                                                                                ThumbnailCompletion completion) const {
    return MyTD_Media_Fetch::fetch<platform::media::Image>(
        request(messageId, "MyTD_Message_Media:getThumbnailMessageId", thumbnail_url,
                MyTD_Media_Fetch::Side::Thumbnail),
        &MyTD_Media_Fetch::asImage, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Message_Media>& MyTD_Message_Media::descriptor() {
    using R = MyTD_Message_Media;
    // Only the update time is stamped, on creation and on update alike; the sizes are plain
    // numbers.
    static const MyTD_RecordDescriptor<R> described("MyTD_Message_Media", MyTD_RecordKind::Field, {
        record::identifier("file_type", &R::file_type),
        record::text("file_url", &R::file_url),
        record::text("file_size", &R::file_size),
        record::text("caption", &R::caption),
        record::text("thumbnail_url", &R::thumbnail_url),
        record::number("thumbnail_width", &R::thumbnail_width),
        record::number("thumbnail_height", &R::thumbnail_height),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
