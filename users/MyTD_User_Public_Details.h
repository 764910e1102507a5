#pragma once
// A member's profile as every member may read it (users/<uid>/public/details), with the display helpers
// the screens use, the lower-cased search copy written under users_search/<uid>, and the profile picture
// and thumbnail served from the media cache or downloaded on demand. A plain value record (MyTD_Record):
// filled and read on any thread, one thread at a time per copy.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_Record.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

// Posted on the default centre once a picture or thumbnail fetched on demand was handed to its caller.
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA = "MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA";
// Its user information key: the member's user id.
inline constexpr const char* MyTD_EVENT_USERINFO_USER_ID = "MyTD_EVENT_USERINFO_USER_ID";

struct MyTD_User_Public_Details : MyTD_Record<MyTD_User_Public_Details> {
    // (image, error): an image and no error, or no image and the generic error 0; bytes that are no
    // picture give neither.
    using ImageCompletion = std::function<void(const std::optional<platform::media::Image>& image,
                                               const std::optional<platform::Error>& error)>;

    std::string userId;
    std::string firstname;
    std::string lastname;
    std::string nickname;
    std::string email;
    // Carried as it is; nothing in the data layer reads it.
    std::string details;
    // An id of the specialization table.
    std::string specialization;
    std::string affiliation;
    std::string city;
    // Download addresses in the cloud file storage.
    std::string image_url;
    std::string thumbnail_url;
    int64_t timestamp_creation = 0;
    int64_t timestamp_update = 0;
    // "DISABLED" hides the member from the lists; anything else counts as available.
    std::string availability_status;

    // "<firstname> <lastname>", untrimmed: an empty last name leaves the trailing blank.
    std::string fullname() const;
    // The specialization table's display name of the specialization id ("" for an unknown id).
    std::string getSpecializationName() const;
    // False only for "DISABLED" exactly.
    bool isStatusAvailable() const;
    // The timestamps in whole seconds (the milliseconds dropped).
    int64_t timestamp_creation_AsDate() const;
    int64_t timestamp_update_AsDate() const;

    // The users_search/<uid> copy: userId as it is; names, city, affiliation and availability lower-cased
    // then stripped of blanks and line breaks; the specialization as its display name, lower-cased and
    // stripped; timestamp_update always the server-timestamp placeholder. No nickname, e-mail or addresses.
    nlohmann::json getDictionaryForUserSearch() const;

    // Equal last name, first name, e-mail and user id (the profile's identity, not every field).
    bool isEqualToUser(const MyTD_User_Public_Details& other) const;

    // The profile picture (thumbnail). A valid cached copy is answered before the call returns, with no
    // event. Otherwise it is downloaded into the cache: the completion and then
    // MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA come where the download reports (the main queue). No
    // address, no cache entry, or a failed download: (none, generic error 0) with no event. The
    // completion may be empty.
    void getImageWithCompletion(ImageCompletion completion) const;
    void getThumbnailWithCompletion(ImageCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_User_Public_Details>& descriptor();
    bool operator==(const MyTD_User_Public_Details&) const = default;
};

}  // namespace tandivo
