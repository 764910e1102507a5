/*
 * Names media entries and their storage files, and downloads files into the cache. A download
 * takes its addresses from the given record, fetches the sides one after another, and stores them
 * together at the end, provided the cache entry still has the same addresses. Failures on the way
 * reach the caller as the generic error. The callbacks hold a shared pointer to the manager, so it
 * must be owned by one and lives until they have run.
 */
#include "core/MyTD_Media_Manager.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

// "<folder>/<kind>/<media id>_<now in ms>.jpg", or none when one of ids is unsafe.
std::optional<std::string> filePath(std::string_view folderFormat, std::string_view folderId, std::string_view kind,
                                    std::string_view mediaId, std::initializer_list<std::string_view> ids) {
    // Every id that goes into the folder or the file name has to be in this list, since nothing
    // else checks it.
    for (std::string_view id : ids) {
        if (!MyTD_Media_Manager::isValidStorageId(id)) {
            platform::systemLog(platform::format("MyTD_Media_Manager: no storage path for the id \"%@\"", {id}));
            return std::nullopt;
        }
    }
    const std::string folder = platform::format(folderFormat, {folderId});
    // For the image of user "u1" this gives
    // "users/u1/details/image/user_details_u1_1700000000000.jpg". The time makes the path differ
    // from one call to a later one, so keep the returned path instead of asking for it again.
    return platform::format("%@/%@/%@_%@.jpg", {folder, kind, mediaId, MyTD_Utils::getCurrentTimestampString()});
}

}  // namespace

// Identifiers -------------------------------------------------------------------------------------------

std::string MyTD_Media_Manager::getUser_MediaId(std::string_view userId) {
    // User "u1" gets "user_details_u1". The word in front keeps a user, a section and a
    // conversation with equal ids in separate cache entries.
    return platform::format("%@_%@", {"user_details", userId});
}

std::string MyTD_Media_Manager::getSection_MediaId(std::string_view sectionId) {
    return platform::format("%@_%@", {"section_details", sectionId});
}

std::string MyTD_Media_Manager::getConversation_MediaId(std::string_view conversationId) {
    return platform::format("%@_%@", {"conversation_details", conversationId});
}

// Attachment "a1" of post "p1" gets "post_main_p1_a1"; getPost_PostMediaId takes the front part
// off again.
std::string MyTD_Media_Manager::getPost_MediaId(std::string_view postId, std::string_view attachmentId) {
    return platform::format("%@_%@_%@", {"post_main", postId, attachmentId});
}

// The prefix differs from that of getConversation_MediaId, so a message and a conversation with
// the same id do not share an entry.
std::string MyTD_Media_Manager::getMessage_MediaId(std::string_view messageId) {
    return platform::format("%@_%@", {"conversation_media", messageId});
}

// Gives back the attachment id: "post_main_p1_a1" with post "p1" becomes "a1". An id that does not
// contain this post's prefix is returned unchanged.
std::string MyTD_Media_Manager::getPost_PostMediaId(std::string_view postId, std::string_view mediaId) {
    const std::string prefix = platform::format("%@_%@_", {"post_main", postId});
    std::string rest(mediaId);
    // After an erase the remaining text moves up to the same position, so the search goes on from
    // there without a step forward. A doubled prefix, as in "post_main_p1_post_main_p1_a1", is
    // removed twice.
    for (size_t at = rest.find(prefix); at != std::string::npos; at = rest.find(prefix, at)) rest.erase(at, prefix.size());
    return rest;
}

// Paths -------------------------------------------------------------------------------------------------

std::optional<std::string> MyTD_Media_Manager::getUser_MediaPath_Image(std::string_view userId) {
    return filePath("users/%@/details", userId, "image", getUser_MediaId(userId), {userId});
}

// Uses the same media id as the image, because both are sides of one cache entry; only the folder
// "thumbnail" tells the files apart.
std::optional<std::string> MyTD_Media_Manager::getUser_MediaPath_Thumbnail(std::string_view userId) {
    return filePath("users/%@/details", userId, "thumbnail", getUser_MediaId(userId), {userId});
}

std::optional<std::string> MyTD_Media_Manager::getConversation_MediaPath_Image(std::string_view conversationId) {
    return filePath("conversations/%@/details", conversationId, "image", getConversation_MediaId(conversationId),
                    {conversationId});
}

std::optional<std::string> MyTD_Media_Manager::getConversation_MediaPath_Thumbnail(std::string_view conversationId) {
    return filePath("conversations/%@/details", conversationId, "thumbnail", getConversation_MediaId(conversationId),
                    {conversationId});
}

std::optional<std::string> MyTD_Media_Manager::getPost_MediaPath_Data(std::string_view postId,
                                                                      std::string_view attachmentId) {
    // The post id sets the folder and both ids are in the file name, so both are checked.
    return filePath("posts/%@/main", postId, "media", getPost_MediaId(postId, attachmentId), {postId, attachmentId});
}

std::optional<std::string> MyTD_Media_Manager::getPost_MediaPath_Thumbnail(std::string_view postId,
                                                                           std::string_view attachmentId) {
    return filePath("posts/%@/main", postId, "thumbnail", getPost_MediaId(postId, attachmentId),
                    {postId, attachmentId});
}

// The conversation sets the folder and the message the file name: message "m1" in "c1" lies under
// "conversations/c1/media/media/". Both parameters are plain text, so swapping them compiles and
// gives a wrong path.
std::optional<std::string> MyTD_Media_Manager::getMessage_MediaPath_Data(std::string_view messageId,
                                                                         std::string_view conversationId) {
    return filePath("conversations/%@/media", conversationId, "media", getMessage_MediaId(messageId),
                    {messageId, conversationId});
}

std::optional<std::string> MyTD_Media_Manager::getMessage_MediaPath_Thumbnail(std::string_view messageId,
                                                                              std::string_view conversationId) {
    return filePath("conversations/%@/media", conversationId, "thumbnail", getMessage_MediaId(messageId),
                    {messageId, conversationId});
}

// A slash would add a level to the path, and ".." can mean the parent folder. Single dots pass:
// "a.b" is accepted, "a..b" is not.
bool MyTD_Media_Manager::isValidStorageId(std::string_view id) {
    return !id.empty() && id.find('/') == std::string_view::npos && id.find("..") == std::string_view::npos;
}

// Cache -------------------------------------------------------------------------------------------------

std::optional<MyTD_Media> MyTD_Media_Manager::getMedia(const std::string& mediaId) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_Manager:getMedia");
    const auto table = MyTandivo::dbManager().mediaDBManager();
    // No table gives the same answer as no entry.
    return table ? table->getMediaById(mediaId) : std::nullopt;
}

void MyTD_Media_Manager::checkAndDownloadMediaOnlyData(const MyTD_Media& media, Completion completion,
                                                       Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_Manager:checkAndDownloadMediaOnlyData");
    // A side is its address, the field for its bytes and the setter that marks it valid; the three
    // have to match.
    checkAndDownload(media, {{&MyTD_Media::data_url, &MyTD_Media::data, &MyTD_Media::setDataValid}},
                     std::move(completion), std::move(progress));
}

void MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail(const MyTD_Media& media, Completion completion,
                                                            Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_Manager:checkAndDownloadMediaOnlyThumbnail");
    checkAndDownload(media,
                     {{&MyTD_Media::thumbnail_url, &MyTD_Media::thumbnail_data, &MyTD_Media::setThumbnailValid}},
                     std::move(completion), std::move(progress));
}

void MyTD_Media_Manager::checkAndDownloadMedia(const MyTD_Media& media, Completion completion, Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_Manager:checkAndDownloadMedia");
    // The thumbnail is downloaded first and the file second, but neither is stored until both have
    // arrived.
    checkAndDownload(media,
                     {{&MyTD_Media::thumbnail_url, &MyTD_Media::thumbnail_data, &MyTD_Media::setThumbnailValid},
                      {&MyTD_Media::data_url, &MyTD_Media::data, &MyTD_Media::setDataValid}},
                     std::move(completion), std::move(progress));
}

void MyTD_Media_Manager::checkAndDownload(const MyTD_Media& media, const std::vector<Side>& sides,
                                          Completion completion, Progress progress) {
    std::vector<Download> downloads;
    // The addresses are all checked before the first download starts. One missing address
    // therefore fails the whole call with no network traffic, and the completion then runs before
    // this method returns.
    for (const Side& side : sides) {
        const auto& url = media.*side.url;
        if (MyTD_Utils::isStringEmptyOrNull(url)) {
            if (completion) completion(genericError());
            return;
        }
        // The address is copied so that storeIfCurrent can later compare it with what the cache
        // entry says by then.
        downloads.push_back({side, *url, {}});
    }
    downloadNext(media.mediaId.value_or(""), std::move(downloads), 0, std::move(completion), std::move(progress));
}

// Runs the list as a chain: each finished download calls this again with the next index. With two
// sides the calls carry 0, 1 and 2, and 2 equals the list's size, which leads to the store step.
void MyTD_Media_Manager::downloadNext(std::string mediaId, std::vector<Download> downloads, size_t next,
                                      Completion completion, Progress progress) {
    if (next == downloads.size()) {
        const bool stored = storeIfCurrent(mediaId, downloads);
        if (completion) completion(stored ? std::nullopt : std::optional(genericError()));
        return;
    }
    // Copied out because the list is moved into the callback within the same call that needs the
    // address.
    const std::string url = downloads[next].url;
    downloadAndSaveData(
        mediaId, url,
        [self = shared_from_this(), mediaId, downloads = std::move(downloads), next, completion,
         progress](const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error) mutable {
            // The first failure ends the chain, and bytes that earlier sides brought in are
            // dropped with it.
            if (error) {
                if (completion) completion(genericError());
                return;
            }
            // Data is present here because downloadAndSaveData passes an error whenever it has
            // none.
            downloads[next].bytes = *data;
            // The captured values are moved on to the next step, so this callback can be run only
            // once.
            self->downloadNext(std::move(mediaId), std::move(downloads), next + 1, std::move(completion),
                               std::move(progress));
        },
        progress);
}

bool MyTD_Media_Manager::storeIfCurrent(const std::string& mediaId, const std::vector<Download>& downloads) {
    const auto table = MyTandivo::dbManager().mediaDBManager();
    if (!table) return false;
    {
        // The check and the write under one hold of the store lock: an address written meanwhile by another
        // thread either comes before the check (and the bytes are dropped) or after the write.
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        // The entry is read again instead of using the record the download started from, so
        // changes made to its other fields in the meantime are kept.
        auto stored = table->getMediaById(mediaId);
        // One changed address is enough to drop all sides, and so is an entry that is gone. If the
        // thumbnail address changed while the file loaded, the file's bytes are not stored either.
        const bool current = stored && std::all_of(downloads.begin(), downloads.end(), [&](const Download& download) {
                                 return *stored.*download.side.url == download.url;
                             });
        if (!current) {
            platform::systemLog("MyTD_Media_Manager: dropped the download of " + mediaId +
                                ": its cache entry no longer has that address");
            return false;
        }
        for (const Download& download : downloads) {
            *stored.*download.side.bytes = download.bytes;
            ((*stored).*download.side.setValid)();
        }
        table->insertUpdateMedia(*stored);
    }
    // Posted after the block above has released its hold of the store lock, and before
    // downloadNext calls the completion: observers hear of the new bytes first.
    platform::NotificationCenter::current().post(MyTD_EVENT_MEDIA_DATA_DOWNLOADED, {{MyTD_EVENT_USERINFO_MEDIA_ID, mediaId}});
    return true;
}

// Hands the bytes to the completion and writes nothing to the cache itself; storing is the last
// step of downloadNext.
void MyTD_Media_Manager::downloadAndSaveData(const std::string& mediaId, const std::string& url,
                                             DataCompletion completion, Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_Manager:downloadAndSaveData");
    {
        std::lock_guard lock(downloadInProgressMutex_);
        // The check takes the same mutex again, so it has to be one that a thread can lock
        // repeatedly. The request below is sent whether or not the id was already listed.
        if (!isAlreadyInDownload(mediaId)) downloadInProgress.push_back(mediaId);
    }
    MyTandivo::networkManager().downloadDataFromUrl(
        url,
        [self = shared_from_this(), mediaId, completion = std::move(completion)](
            const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error) {
            if (completion) {
                // An answer with neither error nor data counts as failed, so the completion gets
                // exactly one of the two.
                if (error || !data) {
                    completion(std::nullopt, genericError());
                } else {
                    completion(data, std::nullopt);
                }
            }
            // Taken only after the completion has run, so the caller's code does not execute under
            // this hold.
            std::lock_guard lock(self->downloadInProgressMutex_);
            std::erase(self->downloadInProgress, mediaId);
        },
        std::move(progress));
}

// Goes by media id alone, so a thumbnail download also counts for the file of the same entry.
bool MyTD_Media_Manager::isAlreadyInDownload(const std::string& mediaId) const {
    std::lock_guard lock(downloadInProgressMutex_);
    return std::find(downloadInProgress.begin(), downloadInProgress.end(), mediaId) != downloadInProgress.end();
}

}  // namespace tandivo
