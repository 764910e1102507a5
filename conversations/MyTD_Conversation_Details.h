#pragma once
// A conversation's own fields, as the cloud holds them under conversations/<cid>/info/details: identity,
// kind, creator, administration, name, live video session, picture addresses, times and availability, with
// the conversation picture served from the media cache or downloaded on demand. A plain value record
// (MyTD_Record, field record) inside a MyTD_Conversation; one thread at a time per copy, any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/MyTD_Record.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

// Posted on the default centre once a conversation picture or thumbnail fetched on demand was handed to its
// caller, with {MyTD_EVENT_USERINFO_CONVERSATION_ID: the conversation id}.
inline constexpr const char* MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA =
    "MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA";
// The user information key of the conversation events.
inline constexpr const char* MyTD_EVENT_USERINFO_CONVERSATION_ID = "MyTD_EVENT_USERINFO_CONVERSATION_ID";

struct MyTD_Conversation_Details : MyTD_Record<MyTD_Conversation_Details> {
    // (image, error): an image and no error, or no image and the generic error 0; cached bytes that are no
    // picture give neither.
    using ImageCompletion = std::function<void(const std::optional<platform::media::Image>& image,
                                               const std::optional<platform::Error>& error)>;

    std::string conversationId;
    // "1_V_1", "PRIVATE_GROUP" or "PUBLIC_GROUP".
    std::string conversation_type;
    std::string creatorId;
    // The post whose public discussion this is. Absent until one is taken, and kept when a later dictionary
    // does not name it, so a details write never clears the link to its post.
    std::optional<std::string> postId;
    // "ENABLED": only adminId administers; "DISABLED": every member does.
    std::string with_admin = "ENABLED";
    std::string adminId;
    std::string name;
    // The conversation's live video session.
    std::string streamingId;
    // Download addresses in the cloud file storage.
    std::string image_url;
    std::string thumbnail_url;
    int64_t timestamp_creation = 0;
    int64_t timestamp_update = 0;
    // "DISABLED" hides the conversation from the lists; anything else, "" included, shows it.
    std::string availability_status;

    // False only for "DISABLED" exactly.
    bool isStatusAvailable() const;

    // The conversation picture (thumbnail) from the logged user's media cache entry of this conversation.
    // A valid cached copy is answered before the call returns, with no event. Otherwise it is downloaded
    // into the cache: the completion and then MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA come where the
    // download reports (the main queue). No address, no cache entry, or a failed download: (none, generic
    // error 0) with no event. The completion may be empty.
    void getImageWithCompletion(ImageCompletion completion) const;
    void getThumbnailWithCompletion(ImageCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_Conversation_Details>& descriptor();
    bool operator==(const MyTD_Conversation_Details&) const = default;
};

}  // namespace tandivo
