#include "conversations/MyTD_Message_Media.h"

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
using platform::Error;

// One side of an attachment: where the message keeps its address, where the cache keeps its bytes and
// their validity, and which download of the media manager fills it.
struct Side {
    const char* label;
    std::string MyTD_Message_Media::*address;
    bool (MyTD_Media::*isValid)() const;
    std::optional<Bytes> MyTD_Media::*bytes;
    void (MyTD_Media_Manager::*download)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                         MyTD_Media_Manager::Progress);
};

constexpr Side kFile{"MyTD_Message_Media:getDataMessageId", &MyTD_Message_Media::file_url, &MyTD_Media::isDataValid,
                     &MyTD_Media::data, &MyTD_Media_Manager::checkAndDownloadMediaOnlyData};
constexpr Side kThumbnail{"MyTD_Message_Media:getThumbnailMessageId", &MyTD_Message_Media::thumbnail_url,
                          &MyTD_Media::isThumbnailValid, &MyTD_Media::thumbnail_data,
                          &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail};

// What a getter answers for the side's cached bytes; none when they cannot be that.
template <class T>
using Convert = std::optional<T> (*)(const Bytes&);

std::optional<Bytes> asData(const Bytes& bytes) { return bytes; }

std::optional<platform::media::Image> asImage(const Bytes& bytes) {
    auto decoded = platform::media::Image::decode(bytes);
    return decoded.ok() ? std::move(decoded.value) : std::nullopt;
}

// The converted bytes of the side when the entry holds them valid, else none.
template <class T>
std::optional<T> validContent(const std::optional<MyTD_Media>& entry, const Side& side, Convert<T> convert) {
    if (!entry || !((*entry).*side.isValid)()) return std::nullopt;
    return convert(*((*entry).*side.bytes));
}

// Both getters: the cached content at once, else a download into the cache and the content from there.
template <class T>
std::optional<T> fetch(const MyTD_Message_Media& attachment, const std::string& messageId, const Side& side,
                       Convert<T> convert,
                       std::function<void(const std::optional<T>&, const std::optional<Error>&)> completion) {
    MyTD_Utils::logCurrentMethod(side.label);
    const auto answer = [completion = std::move(completion)](const std::optional<T>& content) {
        if (!completion) return;
        if (content) {
            completion(content, std::nullopt);
        } else {
            completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        }
    };
    const std::string mediaId = MyTD_Media_Manager::getMessage_MediaId(messageId);
    const auto manager = MyTandivo::dataManager().mediaManager();
    const auto cached = manager ? manager->getMedia(mediaId) : std::nullopt;
    if (MyTD_Utils::isStringEmptyOrNull(attachment.*side.address) || !cached) {
        answer(std::nullopt);
        return std::nullopt;
    }
    if (((*cached).*side.isValid)()) {
        auto content = validContent(cached, side, convert);
        answer(content);
        return content;
    }
    ((*manager).*side.download)(
        *cached,
        [manager, mediaId, side, convert, answer](const std::optional<Error>& error) {
            // The download stores into the cache entry and leaves the record it was given alone.
            const auto content = error ? std::nullopt : validContent(manager->getMedia(mediaId), side, convert);
            answer(content);
            if (content) {
                platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_UPDATED_MEDIA,
                                                             {{MyTD_EVENT_USERINFO_MEDIA_ID, mediaId}});
            }
        },
        {});
    return std::nullopt;
}

}  // namespace

void MyTD_Message_Media::getDataMessageId(const std::string& messageId, DataCompletion completion) const {
    fetch<Bytes>(*this, messageId, kFile, &asData, std::move(completion));
}

std::optional<platform::media::Image> MyTD_Message_Media::getThumbnailMessageId(const std::string& messageId,
                                                                                ThumbnailCompletion completion) const {
    return fetch<platform::media::Image>(*this, messageId, kThumbnail, &asImage, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Message_Media>& MyTD_Message_Media::descriptor() {
    using R = MyTD_Message_Media;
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
