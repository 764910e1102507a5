/*
 * Derives display values from a member's profile, builds its normalised search copy, and fetches
 * its picture or thumbnail through the media cache. The specialization is stored as an id and
 * turned into a name when asked for, also for the search copy. Both image getters go through one
 * helper, which adds the user's cache id and the event to announce.
 */
#include "users/MyTD_User_Public_Details.h"

#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_Media_Picture.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {
namespace {

// Both getters: the picture side of this user's cache entry, announced by its event after a download.
void getPicture(const MyTD_User_Public_Details& details, std::string_view label, const std::string& url,
                const MyTD_Media_Picture::Side& side, MyTD_User_Public_Details::ImageCompletion completion) {
    // Picture and thumbnail share one cache entry, named from the user id; side picks which half
    // is meant, so url and side must belong together.
    MyTD_Media_Picture::get(label, MyTD_Media_Manager::getUser_MediaId(details.userId), url, side,
                            MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA,
                            {{MyTD_EVENT_USERINFO_USER_ID, details.userId}}, std::move(completion));
}

}  // namespace

std::string MyTD_User_Public_Details::fullname() const {
    return firstname + " " + lastname;
}

// The name is looked up on each call and not kept in the record, so the manager must be reachable
// whenever this or the search copy is used.
std::string MyTD_User_Public_Details::getSpecializationName() const {
    return MyTandivo::specializationManager().getSpecializationNameWithId(specialization);
}

// The empty default counts as available. The test is case-sensitive, so the lower-cased "disabled"
// of the search copy would not match if it were put back into this field.
bool MyTD_User_Public_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

int64_t MyTD_User_Public_Details::timestamp_creation_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

int64_t MyTD_User_Public_Details::timestamp_update_AsDate() const {
    return MyTD_Utils::getDateFromTimestamp(timestamp_update);
}

nlohmann::json MyTD_User_Public_Details::getDictionaryForUserSearch() const {
    MyTD_Utils::logCurrentMethod("MyTD_User_Public_Details:getDictionaryForUserSearch");
    // Each entry is a pair starting with a string, which makes nlohmann::json build an object; one
    // entry of another shape would turn the whole value into an array. A city "Roma" is written as
    // "roma", while userId keeps its case because it identifies the member.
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

// A changed nickname, picture or timestamp still compares equal here; use operator== to detect any
// change in the profile.
bool MyTD_User_Public_Details::isEqualToUser(const MyTD_User_Public_Details& other) const {
    return lastname == other.lastname && firstname == other.firstname && email == other.email &&
           userId == other.userId;
}

// The label differs per getter, and image_url goes with the kData side just as thumbnail_url goes
// with kThumbnail.
void MyTD_User_Public_Details::getImageWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_User_Public_Details:getImageWithCompletion", image_url, MyTD_Media_Picture::kData,
               std::move(completion));
}

void MyTD_User_Public_Details::getThumbnailWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_User_Public_Details:getThumbnailWithCompletion", thumbnail_url,
               MyTD_Media_Picture::kThumbnail, std::move(completion));
}

// The "details" entry is the profile's own text field, not the part of that name in the public
// holder. The two timestamps carry different stamping flags, so they must not be merged or
// swapped.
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
