/*
 * Gives a section's details their dictionary keys, their displayed title and their pictures. The
 * title call without arguments gathers the logged user's role and the specialization table and
 * hands them to the overload that holds the rule, which needs no manager itself. Both picture
 * getters go through one helper and differ only in label, address and cache side.
 */
#include "posts/MyTD_Section_Details.h"

#include <string_view>
#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/format.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

// Both getters: the side of this section's cache entry, announced by the section's event after a download.
void getPicture(const MyTD_Section_Details& details, std::string_view label, const std::string& address,
                MyTD_Media_Fetch::Side side, MyTD_Section_Details::ImageCompletion completion) {
    // Picture and thumbnail share one media id made from the section's id; side picks which of the
    // two is meant. The event carries the section's id so that observers can tell which section to
    // refresh.
    MyTD_Media_Fetch::fetch<platform::media::Image>(
        {label, address, MyTD_Media_Manager::getSection_MediaId(details.sectionId), side,
         MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA, {{MyTD_EVENT_USERINFO_SECTION_ID, details.sectionId}}},
        &MyTD_Media_Fetch::asImage, std::move(completion));
}

}  // namespace

bool MyTD_Section_Details::isStatusAvailable() const { return availability_status != "DISABLED"; }

std::string MyTD_Section_Details::getTitleWithSpecialization() const {
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    // With no logged user manager the role is false, and the title follows the rule for other
    // members.
    const bool hasRole = logged && (logged->isAdmin() || logged->isSponsor());
    const MyTD_SpecializationManager& specializations = MyTandivo::specializationManager();
    return getTitleWithSpecialization(hasRole, specializations.getSpecializationAll(),
                                      specializations.getAllSpecializationIds(),
                                      specializations.getSpecializationNameWithId(section_specialization));
}

std::string MyTD_Section_Details::getTitleWithSpecialization(bool hasRole, const std::string& specializationAll,
                                                             const std::vector<std::string>& specializationIds,
                                                             const std::string& specializationName) const {
    const bool isGeneral = section_specialization == specializationAll;
    // For a member without a role, a general section gives the plain title, and so does a table of
    // one id; with two ids, a section of one specialization gives "Name > Title". With a role,
    // this line is passed in every case.
    if (!hasRole && (isGeneral || specializationIds.size() < 2)) return title;
    return platform::format("%@ > %@", {specializationName, title});
}

void MyTD_Section_Details::getImageWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_Section_Details:getImageWithCompletion", image_url, MyTD_Media_Fetch::Side::Data,
               std::move(completion));
}

void MyTD_Section_Details::getThumbnailWithCompletion(ImageCompletion completion) const {
    getPicture(*this, "MyTD_Section_Details:getThumbnailWithCompletion", thumbnail_url,
               MyTD_Media_Fetch::Side::Thumbnail, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Section_Details>& MyTD_Section_Details::descriptor() {
    using R = MyTD_Section_Details;
    // The strings are the stored keys and need not match the members, as "description" and desc
    // show. Rename a member freely, but a changed string no longer finds data stored under the old
    // one. Creation time is stamped once, update time on both occasions.
    static const MyTD_RecordDescriptor<R> described("MyTD_Section_Details", MyTD_RecordKind::Field, {
        record::identifier("sectionId", &R::sectionId),
        record::text("section_type", &R::section_type),
        record::text("section_specialization", &R::section_specialization),
        record::text("title", &R::title),
        record::text("description", &R::desc),
        record::text("image_url", &R::image_url),
        record::text("thumbnail_url", &R::thumbnail_url),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::number("sequence", &R::sequence),
        record::text("availability_status", &R::availability_status),
        record::text("color_title_text", &R::color_title_text),
        record::text("color_title_back", &R::color_title_back),
        record::text("color_desc_text", &R::color_desc_text),
        record::text("color_desc_back", &R::color_desc_back),
    });
    return described;
}

}  // namespace tandivo
