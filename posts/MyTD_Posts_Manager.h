#pragma once
// The posts domain: the feed started after log-in and the posts the screens and the unread counters read
// from the local store. Held by the data manager (MyTandivo dataManager postsManager); any thread may
// call it.
//
// Minimal for now: the device stores no posts yet, so every read answers empty; the posts work fills it in.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "posts/MyTD_Post.h"

namespace tandivo {

class MyTD_Posts_Manager {
public:
    using PostCompletion =
        std::function<void(const std::optional<MyTD_Post>& post, const std::optional<platform::Error>& error)>;

    MyTD_Posts_Manager() = default;
    MyTD_Posts_Manager(const MyTD_Posts_Manager&) = delete;
    MyTD_Posts_Manager& operator=(const MyTD_Posts_Manager&) = delete;

    // The last domain start of the log-in start: the feed listener, then the news topics through the push
    // manager's initializePushToken(""). Returns at once.
    void initializePosts();

    // The stored post of that id, or none. Never waits: a post that is not stored is looked for in the
    // cloud and the completion (may be empty) answers later on a background queue, (post, none) or
    // (none, the generic error).
    std::optional<MyTD_Post> getPost(const std::string& postId, PostCompletion completion);
    // The stored posts of the section; empty when none.
    std::vector<MyTD_Post> getPostsOfSection(const std::string& sectionId);
    // The stored posts the logged user created; empty when none.
    std::vector<MyTD_Post> getAllMyPosts();
    // The stored posts the logged user marked favourite; empty when none.
    std::vector<MyTD_Post> getAllPostsFavorite();
};

}  // namespace tandivo
