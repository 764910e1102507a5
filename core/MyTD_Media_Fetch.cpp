/*
 * Answers a fetch from the media cache or starts the download that will fill it. lookUp tells
 * fetch which case holds: bytes or nothing to answer at once, or a running download whose callback
 * answers later. The Data and Thumbnail sides share this path and differ only in the member
 * pointers of their CacheSide.
 */
#include "core/MyTD_Media_Fetch.h"

#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

using platform::Bytes;

// One side of a cache entry: where it keeps its bytes and their validity, and which download fills it.
struct CacheSide {
    // The three pointers must belong to the same side; otherwise one side's validity would be
    // judged by the other's bytes.
    bool (MyTD_Media::*isValid)() const;
    std::optional<Bytes> MyTD_Media::*bytes;
    void (MyTD_Media_Manager::*download)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                         MyTD_Media_Manager::Progress);
};

constexpr CacheSide kData{&MyTD_Media::isDataValid, &MyTD_Media::data,
                          &MyTD_Media_Manager::checkAndDownloadMediaOnlyData};
constexpr CacheSide kThumbnail{&MyTD_Media::isThumbnailValid, &MyTD_Media::thumbnail_data,
                               &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail};

// The side's bytes when the entry holds them valid, else none.
std::optional<Bytes> validBytes(const std::optional<MyTD_Media>& entry, const CacheSide& side) {
    if (!entry || !((*entry).*side.isValid)()) return std::nullopt;
    return (*entry).*side.bytes;
}

}  // namespace

std::optional<Bytes> MyTD_Media_Fetch::asData(const Bytes& bytes) { return bytes; }

std::optional<platform::media::Image> MyTD_Media_Fetch::asImage(const Bytes& bytes) {
    auto decoded = platform::media::Image::decode(bytes);
    return decoded.ok() ? std::move(decoded.value) : std::nullopt;
}

platform::Error MyTD_Media_Fetch::genericError() { return MyTD_Utils::createGenericErrorWithCode(0); }

MyTD_Media_Fetch::Found MyTD_Media_Fetch::lookUp(const Request& request, Downloaded downloaded) {
    MyTD_Utils::logCurrentMethod(request.label);
    const CacheSide& side = request.side == Side::Data ? kData : kThumbnail;
    const auto manager = MyTandivo::dataManager().mediaManager();
    const auto cached = manager ? manager->getMedia(request.mediaId) : std::nullopt;
    // The address is tested before the cache, so a record without one gets the error even if valid
    // bytes are stored. It only admits the request: the download uses the address in the cached
    // entry.
    if (MyTD_Utils::isStringEmptyOrNull(request.address) || !cached) return {};
    if (((*cached).*side.isValid)()) return {false, validBytes(cached, side)};
    ((*manager).*side.download)(
        *cached,
        [manager, side, mediaId = request.mediaId, event = request.event, userInfo = request.userInfo,
         downloaded = std::move(downloaded)](const std::optional<platform::Error>& error) {
            // The download stores into the cache entry and leaves the record it was given alone.
            const bool taken = downloaded(error ? std::nullopt : validBytes(manager->getMedia(mediaId), side));
            // The callback has already answered the caller by now, so the event comes after the
            // completion, and only when the bytes could be converted.
            if (taken) platform::NotificationCenter::current().post(event, userInfo);
        },
        {});
    // This holds even if the download failed at once and has called back already, as it does for
    // an empty cached address. Reporting false then would make fetch answer twice.
    return {true, std::nullopt};
}

}  // namespace tandivo
