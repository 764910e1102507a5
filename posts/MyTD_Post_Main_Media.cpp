/*
 * Fills a post's attachment from a media record, looks up its stored media and fetches its data or
 * thumbnail. Lookup and fetches use the same media id, built from the post id and the attachment's
 * own id, so callers must pass the id of the post that holds the attachment. Both fetches share
 * request() and differ in address, side and converter.
 */
#include "posts/MyTD_Post_Main_Media.h"

#include <string_view>
#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTandivo.h"

namespace tandivo {
namespace {

// The event names the attachment by its own id, which is what the post's screens hold.
MyTD_Media_Fetch::Request request(const MyTD_Post_Main_Media& attachment, const std::string& postId,
                                  std::string_view label, const std::string& address, MyTD_Media_Fetch::Side side) {
    // Filled by position. The label is a string_view and owns no text, so it must outlive its use;
    // both callers pass literals.
    return {label,
            address,
            MyTD_Media_Manager::getPost_MediaId(postId, attachment.mediaId),
            side,
            MyTD_EVENT_POST_UPDATED_MAIN_MEDIA,
            {{MyTD_EVENT_USERINFO_MEDIA_ID, attachment.mediaId}}};
}

}  // namespace

// Overwrites every field it names: a value absent from media becomes "" or 0 and does not keep the
// old one. mediaId and sequence are left alone, so the attachment keeps its identity and place.
void MyTD_Post_Main_Media::copyFromMedia(const MyTD_Media& media) {
    file_type = media.media_type.value_or("");
    file_url = media.data_url.value_or("");
    file_size = media.data_size.value_or("");
    caption = media.caption.value_or("");
    thumbnail_url = media.thumbnail_url.value_or("");
    thumbnail_width = media.thumbnail_width.value_or(0);
    thumbnail_height = media.thumbnail_height.value_or(0);
    timestamp_update = media.timestamp_update.value_or(0);
}

std::optional<MyTD_Media> MyTD_Post_Main_Media::getMedia(const std::string& postId) const {
    const auto manager = MyTandivo::dataManager().mediaManager();
    // Without a media manager the caller gets nullopt and no error.
    if (!manager) return std::nullopt;
    return manager->getMedia(MyTD_Media_Manager::getPost_MediaId(postId, mediaId));
}

void MyTD_Post_Main_Media::getDataForPost(const std::string& postId, DataCompletion completion) const {
    // Pairs file_url with the Data side and the asData converter; the three must agree with the
    // Bytes type requested.
    MyTD_Media_Fetch::fetch<platform::Bytes>(
        request(*this, postId, "MyTD_Post_Main_Media:getDataForPost", file_url, MyTD_Media_Fetch::Side::Data),
        &MyTD_Media_Fetch::asData, std::move(completion));
}

void MyTD_Post_Main_Media::getThumbnailForPost(const std::string& postId, ThumbnailCompletion completion) const {
    // The same fetch for the preview: thumbnail_url, the Thumbnail side and asImage, which gives
    // the completion an Image.
    MyTD_Media_Fetch::fetch<platform::media::Image>(
        request(*this, postId, "MyTD_Post_Main_Media:getThumbnailForPost", thumbnail_url,
                MyTD_Media_Fetch::Side::Thumbnail),
        &MyTD_Media_Fetch::asImage, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Post_Main_Media>& MyTD_Post_Main_Media::descriptor() {
    using R = MyTD_Post_Main_Media;
    // file_size is declared as text, matching its string member, while the thumbnail's width and
    // height are numbers.
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Main_Media", MyTD_RecordKind::Field, {
        record::identifier("mediaId", &R::mediaId),
        record::number("sequence", &R::sequence),
        record::text("file_type", &R::file_type),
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
