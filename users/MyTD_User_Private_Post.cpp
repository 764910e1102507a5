/*
 * Turns the text flags of a post row into yes/no questions and setters, and derives the "new"
 * badge from the opened flag plus the post's age. The setters leave timestamp_update alone. isNew
 * gathers the inputs, and isNewAt decides from plain values, so the time rule can be used without
 * any manager.
 */
#include "users/MyTD_User_Private_Post.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Posts_Manager.h"

namespace tandivo {
namespace {

// The tests compare with exact text, so an empty or differently cased value reads as not set.
constexpr const char* kYes = "YES";
constexpr const char* kNo = "NO";

}  // namespace

bool MyTD_User_Private_Post::isLike() const { return like == kYes; }
void MyTD_User_Private_Post::setLike() { like = kYes; }
void MyTD_User_Private_Post::setUnlike() { like = kNo; }
// Opened and shown-in-a-list are separate flags: setting one leaves the other as it was.
bool MyTD_User_Private_Post::isOpened() const { return visualized == kYes; }
void MyTD_User_Private_Post::setOpened() { visualized = kYes; }
bool MyTD_User_Private_Post::isPreviewOpened() const { return preview_visualized == kYes; }
void MyTD_User_Private_Post::setPreviewOpened() { preview_visualized = kYes; }
bool MyTD_User_Private_Post::isFavorite() const { return status == "FAVORITE"; }
void MyTD_User_Private_Post::setStatusFavorite() { status = "FAVORITE"; }
void MyTD_User_Private_Post::setStatusNone() { status = "NONE"; }

// The opened test comes first, so an opened post is answered without a look-up or the sync it
// starts.
bool MyTD_User_Private_Post::isNew() const {
    if (isOpened()) return false;
    // Only the stored post answered at once counts; the look-up's later answer is not waited for.
    const auto postsManager = MyTandivo::dataManager().postsManager();
    // With no posts manager the post counts as not stored, and isNewAt then answers true.
    const std::optional<MyTD_Post> post = postsManager ? postsManager->getPost(postId, {}) : std::nullopt;
    return isNewAt(post ? std::optional<int64_t>(post->details.timestamp_creation) : std::nullopt,
                   MyTD_Utils::getCurrentTimestampNumber());
}

bool MyTD_User_Private_Post::isNewAt(std::optional<int64_t> creationMs, int64_t nowMs) {
    if (!creationMs) return true;
    const int64_t distance = nowMs - MyTD_Utils::getDateFromTimestamp(*creationMs);
    // The absolute value covers a creation time ahead of this device's clock. A distance of
    // 259,199,999 is new, 259,200,000 is not, and -1,000 counts as 1,000 and is new.
    return (distance < 0 ? -distance : distance) < kNewPostWindowMs;
}

const MyTD_RecordDescriptor<MyTD_User_Private_Post>& MyTD_User_Private_Post::descriptor() {
    using R = MyTD_User_Private_Post;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Private_Post", MyTD_RecordKind::Field, {
        record::identifier("postId", &R::postId),
        record::text("status", &R::status),
        record::text("like", &R::like),
        record::text("visualized", &R::visualized),
        record::text("preview_visualized", &R::preview_visualized),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
