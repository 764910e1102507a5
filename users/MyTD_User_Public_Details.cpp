#include "users/MyTD_User_Public_Details.h"

#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

// What tells the picture and the thumbnail apart on their way through the media cache.
struct PictureKind {
    const char* label;
    std::string MyTD_User_Public_Details::*url;
    bool (MyTD_Media::*isValid)() const;
    std::optional<platform::Bytes> MyTD_Media::*bytes;
    void (MyTD_Media_Manager::*download)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                         MyTD_Media_Manager::Progress);
};

const PictureKind kImage{"MyTD_User_Public_Details:getImageWithCompletion", &MyTD_User_Public_Details::image_url,
                         &MyTD_Media::isDataValid, &MyTD_Media::data,
                         &MyTD_Media_Manager::checkAndDownloadMediaOnlyData};
const PictureKind kThumbnail{"MyTD_User_Public_Details:getThumbnailWithCompletion",
                             &MyTD_User_Public_Details::thumbnail_url, &MyTD_Media::isThumbnailValid,
                             &MyTD_Media::thumbnail_data, &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail};

void answer(const MyTD_User_Public_Details::ImageCompletion& completion,
            const std::optional<platform::media::Image>& image, const std::optional<platform::Error>& error) {
    if (completion) completion(image, error);
}

void answerFailure(const MyTD_User_Public_Details::ImageCompletion& completion) {
    answer(completion, std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
}

// The cached bytes as a picture; bytes that are no picture answer no image and no error.
void answerWithBytes(const MyTD_User_Public_Details::ImageCompletion& completion, const platform::Bytes& bytes) {
    auto image = platform::media::Image::decode(bytes);
    answer(completion, image.ok() ? std::move(image.value) : std::nullopt, std::nullopt);
}

void getPicture(const MyTD_User_Public_Details& details, const PictureKind& kind,
                MyTD_User_Public_Details::ImageCompletion completion) {
    MyTD_Utils::logCurrentMethod(kind.label);
    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    const std::string mediaId = MyTD_Media_Manager::getUser_MediaId(details.userId);
    const std::optional<MyTD_Media> media = mediaManager ? mediaManager->getMedia(mediaId) : std::nullopt;
    if (MyTD_Utils::isStringEmptyOrNull(details.*kind.url) || !media) {
        answerFailure(completion);
        return;
    }
    if (((*media).*kind.isValid)()) {
        answerWithBytes(completion, *((*media).*kind.bytes));
        return;
    }
    // The download writes the bytes into the cache entry; they are read back from there.
    ((*mediaManager).*kind.download)(
        *media,
        [&kind, mediaId, userId = details.userId, completion = std::move(completion)](
            const std::optional<platform::Error>& error) {
            const auto manager = MyTandivo::dataManager().mediaManager();
            const std::optional<MyTD_Media> downloaded = error || !manager ? std::nullopt : manager->getMedia(mediaId);
            if (!downloaded || !((*downloaded).*kind.isValid)()) {
                answerFailure(completion);
                return;
            }
            answerWithBytes(completion, *((*downloaded).*kind.bytes));
            platform::NotificationCenter::current().post(MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA,
                                                         {{MyTD_EVENT_USERINFO_USER_ID, userId}});
        },
        [](int) {});
}

}  // namespace

std::string MyTD_User_Public_Details::fullname() const {
    return firstname + " " + lastname;
}

std::string MyTD_User_Public_Details::getSpecializationName() const {
    return MyTandivo::specializationManager().getSpecializationNameWithId(specialization);
}

bool MyTD_User_Public_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

int64_t MyTD_User_Public_Details::timestamp_creation_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

int64_t MyTD_User_Public_Details::timestamp_update_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_update);
}

nlohmann::json MyTD_User_Public_Details::getDictionaryForUserSearch() const {
    MyTD_Utils::logCurrentMethod("MyTD_User_Public_Details:getDictionaryForUserSearch");
    return {
        {"userId", userId},
        {"firstname", MyTD_Utils::trimLowerString(firstname)},
        {"lastname", MyTD_Utils::trimLowerString(lastname)},
        {"specialization", MyTD_Utils::trimLowerString(getSpecializationName())},
        {"city", MyTD_Utils::trimLowerString(city)},
        {"affiliation", MyTD_Utils::trimLowerString(affiliation)},
        {"availability_status", MyTD_Utils::trimLowerString(availability_status)},
        {"timestamp_update", serverTimestampPlaceholder()},
    };
}

bool MyTD_User_Public_Details::isEqualToUser(const MyTD_User_Public_Details& other) const {
    return lastname == other.lastname && firstname == other.firstname && email == other.email &&
           userId == other.userId;
}

void MyTD_User_Public_Details::getImageWithCompletion(ImageCompletion completion) const {
    getPicture(*this, kImage, std::move(completion));
}

void MyTD_User_Public_Details::getThumbnailWithCompletion(ImageCompletion completion) const {
    getPicture(*this, kThumbnail, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_User_Public_Details>& MyTD_User_Public_Details::descriptor() {
    using R = MyTD_User_Public_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Public_Details", MyTD_RecordKind::Field, {
        record::identifier("userId", &R::userId),
        record::text("firstname", &R::firstname),
        record::text("lastname", &R::lastname),
        record::text("nickname", &R::nickname),
        record::text("email", &R::email),
        record::text("details", &R::details),
        record::text("specialization", &R::specialization),
        record::text("affiliation", &R::affiliation),
        record::text("city", &R::city),
        record::text("image_url", &R::image_url),
        record::text("thumbnail_url", &R::thumbnail_url),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::text("availability_status", &R::availability_status),
    });
    return described;
}

}  // namespace tandivo
