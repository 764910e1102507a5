/*
 * Serves a picture out of the media cache and has the media manager fill the entry first when the
 * wanted side is not valid. A Side bundles member pointers for the validity test, the bytes and
 * the download, so the single get covers both the file and the thumbnail. The picture is decoded
 * from the cached bytes on each call; the decoded image is not kept.
 */
#include "core/MyTD_Media_Picture.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

void answerFailure(const MyTD_Media_Picture::Completion& completion) {
    if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
}

void answerWithBytes(const MyTD_Media_Picture::Completion& completion, const platform::Bytes& bytes) {
    if (!completion) return;
    auto image = platform::media::Image::decode(bytes);
    completion(image.ok() ? std::move(image.value) : std::nullopt, std::nullopt);
}

}  // namespace

// The test, the bytes and the download must belong to the same side: a mismatch would compile, yet
// test one side and dereference the other.
const MyTD_Media_Picture::Side MyTD_Media_Picture::kData{&MyTD_Media::isDataValid, &MyTD_Media::data,
                                                         &MyTD_Media_Manager::checkAndDownloadMediaOnlyData};
const MyTD_Media_Picture::Side MyTD_Media_Picture::kThumbnail{
    &MyTD_Media::isThumbnailValid, &MyTD_Media::thumbnail_data, &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail};

void MyTD_Media_Picture::get(std::string_view label, const std::string& mediaId, const std::string& url,
                             const Side& side, std::string event, nlohmann::json userInfo, Completion completion) {
    MyTD_Utils::logCurrentMethod(label);
    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    const std::optional<MyTD_Media> media = mediaManager ? mediaManager->getMedia(mediaId) : std::nullopt;
    if (MyTD_Utils::isStringEmptyOrNull(url) || !media) {
        answerFailure(completion);
        return;
    }
    // The validity test comes before the bytes are dereferenced, here and after the download.
    if (((*media).*side.isValid)()) {
        answerWithBytes(completion, *((*media).*side.bytes));
        return;
    }
    // The download writes the bytes into the cache entry; they are read back from there.
    ((*mediaManager).*side.download)(
        *media,
        [side, mediaId, event = std::move(event), userInfo = std::move(userInfo),
         completion = std::move(completion)](const std::optional<platform::Error>& error) {
            // The manager and the entry are looked up again, because the copy taken before the
            // download still holds the old state.
            const auto manager = MyTandivo::dataManager().mediaManager();
            const std::optional<MyTD_Media> downloaded = error || !manager ? std::nullopt : manager->getMedia(mediaId);
            if (!downloaded || !((*downloaded).*side.isValid)()) {
                answerFailure(completion);
                return;
            }
            answerWithBytes(completion, *((*downloaded).*side.bytes));
            platform::NotificationCenter::current().post(event, userInfo);
        },
        [](int) {});
}

}  // namespace tandivo
