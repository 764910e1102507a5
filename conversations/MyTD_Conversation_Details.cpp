#include "conversations/MyTD_Conversation_Details.h"

#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

using ImageCompletion = MyTD_Conversation_Details::ImageCompletion;

// What tells the picture and the thumbnail apart on their way through the media cache.
struct PictureSide {
    const char* label;
    std::string MyTD_Conversation_Details::*url;
    bool (MyTD_Media::*isValid)() const;
    std::optional<platform::Bytes> MyTD_Media::*bytes;
    void (MyTD_Media_Manager::*download)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                         MyTD_Media_Manager::Progress);
};

const PictureSide kImage{"MyTD_Conversation_Details:getImageWithCompletion", &MyTD_Conversation_Details::image_url,
                         &MyTD_Media::isDataValid, &MyTD_Media::data,
                         &MyTD_Media_Manager::checkAndDownloadMediaOnlyData};
const PictureSide kThumbnail{"MyTD_Conversation_Details:getThumbnailWithCompletion",
                             &MyTD_Conversation_Details::thumbnail_url, &MyTD_Media::isThumbnailValid,
                             &MyTD_Media::thumbnail_data, &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail};

void answerFailure(const ImageCompletion& completion) {
    if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
}

// The cached bytes as a picture; bytes that are no picture answer no image and no error.
void answerWithBytes(const ImageCompletion& completion, const platform::Bytes& bytes) {
    if (!completion) return;
    auto image = platform::media::Image::decode(bytes);
    completion(image.ok() ? std::move(image.value) : std::nullopt, std::nullopt);
}

void getPicture(const MyTD_Conversation_Details& details, const PictureSide& side, ImageCompletion completion) {
    MyTD_Utils::logCurrentMethod(side.label);
    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    const std::string mediaId = MyTD_Media_Manager::getConversation_MediaId(details.conversationId);
    const std::optional<MyTD_Media> media = mediaManager ? mediaManager->getMedia(mediaId) : std::nullopt;
    if (MyTD_Utils::isStringEmptyOrNull(details.*side.url) || !media) {
        answerFailure(completion);
        return;
    }
    if (((*media).*side.isValid)()) {
        answerWithBytes(completion, *((*media).*side.bytes));
        return;
    }
    // The download writes the bytes into the cache entry; they are read back from there.
    ((*mediaManager).*side.download)(
        *media,
        [&side, mediaId, conversationId = details.conversationId, completion = std::move(completion)](
            const std::optional<platform::Error>& error) {
            const auto manager = MyTandivo::dataManager().mediaManager();
            const std::optional<MyTD_Media> downloaded =
                error || !manager ? std::nullopt : manager->getMedia(mediaId);
            if (!downloaded || !((*downloaded).*side.isValid)()) {
                answerFailure(completion);
                return;
            }
            answerWithBytes(completion, *((*downloaded).*side.bytes));
            platform::NotificationCenter::current().post(MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA,
                                                         {{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}});
        },
        [](int) {});
}

}  // namespace

bool MyTD_Conversation_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

void MyTD_Conversation_Details::getImageWithCompletion(ImageCompletion completion) const {
    getPicture(*this, kImage, std::move(completion));
}

void MyTD_Conversation_Details::getThumbnailWithCompletion(ImageCompletion completion) const {
    getPicture(*this, kThumbnail, std::move(completion));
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
