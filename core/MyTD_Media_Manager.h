#pragma once
// The media cache's rules and downloads: the media identifiers built from an owner's kind and id, the
// storage paths of new uploads, and the on-demand download of a file or thumbnail into the cache with its
// event. Held by the data manager (MyTandivo dataManager mediaManager) and owned by a shared_ptr; any
// thread may call it. Downloads answer on the Device's main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MyTD_Media.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

// Posted on the main queue after each download stored in the cache, with
// {MyTD_EVENT_USERINFO_MEDIA_ID: the media id}.
inline constexpr const char* MyTD_EVENT_MEDIA_DATA_DOWNLOADED = "MyTD_EVENT_MEDIA_DATA_DOWNLOADED";
inline constexpr const char* MyTD_EVENT_USERINFO_MEDIA_ID = "MyTD_EVENT_USERINFO_MEDIA_ID";

class MyTD_Media_Manager : public std::enable_shared_from_this<MyTD_Media_Manager> {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    // 0 while a transfer runs, 1 once it is complete.
    using Progress = std::function<void(int progress)>;
    using DataCompletion =
        std::function<void(const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error)>;

    MyTD_Media_Manager() = default;
    MyTD_Media_Manager(const MyTD_Media_Manager&) = delete;
    MyTD_Media_Manager& operator=(const MyTD_Media_Manager&) = delete;

    // Media identifiers: the key of each cache entry ----------------------------------------------------

    static std::string getUser_MediaId(std::string_view userId);                // user_details_<uid>
    static std::string getSection_MediaId(std::string_view sectionId);          // section_details_<sid>
    static std::string getConversation_MediaId(std::string_view conversationId);  // conversation_details_<cid>
    // post_main_<pid>_<attachment id>
    static std::string getPost_MediaId(std::string_view postId, std::string_view attachmentId);
    static std::string getMessage_MediaId(std::string_view messageId);          // conversation_media_<mid>
    // The attachment's own id: mediaId without any "post_main_<pid>_".
    static std::string getPost_PostMediaId(std::string_view postId, std::string_view mediaId);

    // Storage paths of new uploads ----------------------------------------------------------------------
    // "<folder>/<image|thumbnail|media>/<media id>_<now in ms>.jpg", each built with its own timestamp.
    // None when an id is not a safe storage id (so the file could land outside its owner's folder).

    static std::optional<std::string> getUser_MediaPath_Image(std::string_view userId);
    static std::optional<std::string> getUser_MediaPath_Thumbnail(std::string_view userId);
    static std::optional<std::string> getConversation_MediaPath_Image(std::string_view conversationId);
    static std::optional<std::string> getConversation_MediaPath_Thumbnail(std::string_view conversationId);
    static std::optional<std::string> getPost_MediaPath_Data(std::string_view postId, std::string_view attachmentId);
    static std::optional<std::string> getPost_MediaPath_Thumbnail(std::string_view postId, std::string_view attachmentId);
    static std::optional<std::string> getMessage_MediaPath_Data(std::string_view messageId,
                                                                std::string_view conversationId);
    static std::optional<std::string> getMessage_MediaPath_Thumbnail(std::string_view messageId,
                                                                     std::string_view conversationId);

    // Not empty, no "/" and no "..": an id that names exactly one path component.
    static bool isValidStorageId(std::string_view id);

    // The cache ------------------------------------------------------------------------------------------

    // The logged user's cache entry of that id, or none.
    std::optional<MyTD_Media> getMedia(const std::string& mediaId);

    // Download the file, the thumbnail, or the thumbnail and then the file of the entry into the cache.
    // An empty or "null" address: the generic error at once, nothing requested. A failed download: the
    // generic error, the entry unchanged. On success the bytes are stored and marked valid only when the
    // stored entry still has the downloaded address(es); otherwise they are dropped with the generic
    // error. Stored: "MyTD_EVENT_MEDIA_DATA_DOWNLOADED", then the completion with none. The media record
    // passed in is not changed: read the entry again with getMedia. Completion and progress may be empty.
    void checkAndDownloadMediaOnlyData(const MyTD_Media& media, Completion completion, Progress progress);
    void checkAndDownloadMediaOnlyThumbnail(const MyTD_Media& media, Completion completion, Progress progress);
    void checkAndDownloadMedia(const MyTD_Media& media, Completion completion, Progress progress);

    // Downloads url: (bytes, none), or (none, the generic error). The id is listed as downloading until
    // the answer; a running download of the same id does not hold this one back.
    void downloadAndSaveData(const std::string& mediaId, const std::string& url, DataCompletion completion,
                             Progress progress);
    bool isAlreadyInDownload(const std::string& mediaId) const;

private:
    // One side of an entry: the file or the thumbnail.
    struct Side {
        std::optional<std::string> MyTD_Media::*url;
        std::optional<platform::Bytes> MyTD_Media::*bytes;
        void (MyTD_Media::*setValid)();
    };
    struct Download {
        Side side;
        std::string url;
        platform::Bytes bytes;
    };

    // Checks the addresses, then downloads the sides in order and stores them together.
    void checkAndDownload(const MyTD_Media& media, const std::vector<Side>& sides, Completion completion,
                          Progress progress);
    void downloadNext(std::string mediaId, std::vector<Download> downloads, size_t next, Completion completion,
                      Progress progress);
    // Writes the downloaded bytes into the stored entry when it still has the downloaded addresses, and
    // posts the event; false when they were dropped.
    static bool storeIfCurrent(const std::string& mediaId, const std::vector<Download>& downloads);

    mutable platform::RankedMutex downloadInProgressMutex_{platform::lock_rank::kLeaf,
                                                           "MyTD_Media_Manager.downloadInProgress"};
    std::vector<std::string> downloadInProgress;  // guarded by downloadInProgressMutex_
};

}  // namespace tandivo
