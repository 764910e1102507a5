#pragma once
// One attachment of a post (posts/<pid>/main/medias/<mediaId>): its place in the editor's order, file
// kind, addresses, size text, caption and thumbnail size. A plain value record (MyTD_Record, field record)
// inside a post's attachment list, one thread at a time per copy. Its file and thumbnail getters may be
// called from any thread; what they fetch comes through the media cache and answers on the Device's main
// queue.
#include <cstdint>
#include <optional>
#include <string>

#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Fetch.h"
#include "core/MyTD_Record.h"
#include "platform/foundation/bytes.h"
#include "platform/media/image.h"

namespace tandivo {

// Posted after an attachment's file or thumbnail was downloaded into the media cache for a getter below,
// with {MyTD_EVENT_USERINFO_MEDIA_ID: the attachment's own mediaId}.
inline constexpr const char* MyTD_EVENT_POST_UPDATED_MAIN_MEDIA = "MyTD_EVENT_POST_UPDATED_MAIN_MEDIA";

struct MyTD_Post_Main_Media : MyTD_Record<MyTD_Post_Main_Media> {
    using DataCompletion = MyTD_Media_Fetch::Completion<platform::Bytes>;
    using ThumbnailCompletion = MyTD_Media_Fetch::Completion<platform::media::Image>;

    // The attachment's key under "medias".
    std::string mediaId;
    // 1 for the first attachment the editor added, 2 for the next, ...
    int64_t sequence = 0;
    // "IMAGE", "VIDEO", "AUDIO", "PDF", "PPT", "XLS" or "OTHER".
    std::string file_type;
    std::string file_url;
    // The file size as display text ("2 KB").
    std::string file_size;
    std::string caption;
    std::string thumbnail_url;
    // In pixels.
    double thumbnail_width = 0;
    double thumbnail_height = 0;
    int64_t timestamp_update = 0;

    // Takes the file's description from a media cache entry (its type, address, size text, caption,
    // thumbnail and update time); mediaId and sequence stay. Absent entry fields give "" or 0.
    void copyFromMedia(const MyTD_Media& media);

    // The logged user's media cache entry of this attachment of postId, or none.
    std::optional<MyTD_Media> getMedia(const std::string& postId) const;

    // The attachment's file from the cache entry of postId. Cached and valid: the bytes at once, on the
    // calling thread. Not cached yet: the file is downloaded into the cache ("MyTD_EVENT_MEDIA_DATA_DOWNLOADED"),
    // the completion gets the bytes on the main queue, then "MyTD_EVENT_POST_UPDATED_MAIN_MEDIA" is posted.
    // No file address (empty or "null"), no cache entry or a failed download: the generic error (code 0),
    // at once in the first two cases. The completion may be empty.
    void getDataForPost(const std::string& postId, DataCompletion completion) const;
    // The same for the thumbnail, decoded as a picture; cached bytes that are no picture answer the
    // generic error.
    void getThumbnailForPost(const std::string& postId, ThumbnailCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_Post_Main_Media>& descriptor();
    bool operator==(const MyTD_Post_Main_Media&) const = default;
};

}  // namespace tandivo
