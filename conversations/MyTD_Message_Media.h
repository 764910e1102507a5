#pragma once
// The attachment of a "MEDIA" message (conversations/<cid>/messages/<mid>/media): file kind, addresses,
// size text, caption and thumbnail size; empty for text and system messages. A plain value record
// (MyTD_Record, field record) inside a MyTD_Message, one thread at a time per copy. Its file and thumbnail
// getters may be called from any thread; what they fetch comes through the media cache and answers on the
// Device's main queue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/MyTD_Record.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

// Posted after an attachment's file or thumbnail was downloaded into the media cache for a getter below,
// with {MyTD_EVENT_USERINFO_MEDIA_ID: the message's media id}.
inline constexpr const char* MyTD_EVENT_MESSAGE_UPDATED_MEDIA = "MyTD_EVENT_MESSAGE_UPDATED_MEDIA";

struct MyTD_Message_Media : MyTD_Record<MyTD_Message_Media> {
    using DataCompletion =
        std::function<void(const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error)>;
    using ThumbnailCompletion = std::function<void(const std::optional<platform::media::Image>& thumbnail,
                                                   const std::optional<platform::Error>& error)>;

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

    // The attachment's file from the logged user's media cache entry of messageId. Cached and valid: the
    // completion gets the bytes at once, on the calling thread. Not cached yet: the file is downloaded into
    // the cache ("MyTD_EVENT_MEDIA_DATA_DOWNLOADED"), the completion gets the bytes on the main queue, and
    // then "MyTD_EVENT_MESSAGE_UPDATED_MEDIA" is posted. No file address here (empty or "null"), no cache
    // entry, or a failed download: the generic error (code 0), at once in the first two cases. The
    // completion may be empty.
    void getDataMessageId(const std::string& messageId, DataCompletion completion) const;
    // The same for the thumbnail, decoded as a picture; a cached one is also answered as the result (after
    // the completion), and every other case answers none. Cached bytes that are no picture answer the
    // generic error.
    std::optional<platform::media::Image> getThumbnailMessageId(const std::string& messageId,
                                                                ThumbnailCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_Message_Media>& descriptor();
    bool operator==(const MyTD_Message_Media&) const = default;
};

}  // namespace tandivo
