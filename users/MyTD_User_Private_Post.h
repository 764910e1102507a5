#pragma once
// The member's state for one post (users/<uid>/private/posts/<pid>): like, favourite, opened and shown in
// a list, and the "new" badge derived from them. A plain value record (MyTD_Record): one thread at a time
// per copy. The setters change only this copy; the logged-user manager stores and writes it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Private_Post : MyTD_Record<MyTD_User_Private_Post> {
    // A post stays "new" for less than this long after its creation (3 days), unless the member opened it.
    static constexpr int64_t kNewPostWindowMs = 259'200'000;

    std::string postId;
    // "FAVORITE" or "NONE"; "" until one of them is set.
    std::string status;
    std::string like = "NO";
    // "YES" once the member opened the post.
    std::string visualized = "NO";
    // "YES" once the post was shown to the member in a list.
    std::string preview_visualized = "NO";
    int64_t timestamp_update = 0;

    bool isLike() const;
    void setLike();
    void setUnlike();
    bool isOpened() const;
    void setOpened();
    bool isPreviewOpened() const;
    void setPreviewOpened();
    bool isFavorite() const;
    void setStatusFavorite();
    void setStatusNone();

    // The "new" badge: never for an opened post; else new when the device does not store the post, or
    // when it was created less than 3 days from now (either way). Looking the post up starts the posts
    // manager's own sync of it, whose later answer this test ignores. Any thread.
    bool isNew() const;
    // The time rule alone: a post created at creationMs (none: not stored on the device) is new at nowMs
    // when it is not stored or when its creation, in whole seconds, is less than kNewPostWindowMs away.
    static bool isNewAt(std::optional<int64_t> creationMs, int64_t nowMs);

    static const MyTD_RecordDescriptor<MyTD_User_Private_Post>& descriptor();
    bool operator==(const MyTD_User_Private_Post&) const = default;
};

}  // namespace tandivo
