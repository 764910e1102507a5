#pragma once
// The posts' cloud manager: the paths under posts/, new post and attachment ids, the feed (one child-added
// listener on the posts node from the newest stored creation time on), three listeners per post (details and
// main by value, counters by child change), the single read of one post, and the whole-post and edit writes.
// Every listener is recorded in _handlers, so the log-out sweep detaches it. What arrives is stored through
// the posts manager. Created by the cloud core (MyTandivo networkManager postsNetworkManager); any thread may
// call it with its Device current.
//
// Post ids become path keys: an id that is not one valid database key is refused with the database's
// InvalidArgument error, and nothing is read, written or attached for it. Cloud answers hop to the background
// global queue, where records are stored, events posted and the read's completion called, never under this
// manager's locks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_CloudManager_Base.h"
#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "posts/MyTD_Post.h"

namespace tandivo {

// Posted on the background global queue with {MyTD_EVENT_USERINFO_POST_ID: the post id}: a post the feed
// delivered was stored for the first time; a post's details, main or counters were stored.
inline constexpr const char* MyTD_EVENT_POST_ADDED = "MyTD_EVENT_POST_ADDED";
inline constexpr const char* MyTD_EVENT_POST_UPDATED_DETAILS = "MyTD_EVENT_POST_UPDATED_DETAILS";
inline constexpr const char* MyTD_EVENT_POST_UPDATED_MAIN = "MyTD_EVENT_POST_UPDATED_MAIN";
inline constexpr const char* MyTD_EVENT_POST_UPDATED_COUNTERS = "MyTD_EVENT_POST_UPDATED_COUNTERS";
inline constexpr const char* MyTD_EVENT_USERINFO_POST_ID = "MyTD_EVENT_USERINFO_POST_ID";

class MyTD_Posts_NetworkManager : public MyTD_CloudManager_Base {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using PostCompletion =
        std::function<void(const std::optional<MyTD_Post>& post, const std::optional<platform::Error>& error)>;

    MyTD_Posts_NetworkManager() = default;

    // New references under the environment root on every call.
    platform::cloud::DatabaseReference getPosts() const;               // posts
    Reference getPost(const std::string& postId) const;                // posts/<id>
    Reference getPostDetailsPath(const std::string& postId) const;     // posts/<id>/details
    Reference getPostMainPath(const std::string& postId) const;        // posts/<id>/main
    Reference getPostCountersPath(const std::string& postId) const;    // posts/<id>/counters

    // New generated keys (time-ordered); nothing is written. "" when the post id is no key.
    std::string createPostID() const;
    std::string createPostMediaID(const std::string& postId) const;

    // Attaches the feed unless it is recorded: every post whose "details/timestamp_creation" is at or above
    // the newest creation time stored for the logged member (from 1 on a first log-in), but for the posts
    // already stored in that very millisecond, is stored whole and, the first time this feed delivers it,
    // announced with MyTD_EVENT_POST_ADDED. A delivered post whose details name another id than its key is
    // logged and skipped.
    void initializePosts();

    // Reads the post once and stores it. Completion on the background global queue: (the stored post,
    // none); (none, the generic error) when the node does not exist or holds another post; (none, the
    // database's error) when the read is refused or the id is no key.
    void checkPost(const std::string& postId, PostCompletion completion);

    // Attaches the post's details, main and counters listeners, each only when not recorded yet; the
    // counters are read once when their listener is first attached.
    void synchPost(const std::string& postId);
    void synchPostDetails(const std::string& postId);
    void synchPostMain(const std::string& postId);
    void synchPostCounters(const std::string& postId);

    // The whole post's values in creation mode (server times, counters from 0), keyed by their paths below
    // the environment root, for an update that writes it with more; a post without id gets a new one first
    // (the caller's record is changed). The id's error when it is no key.
    platform::Result<nlohmann::json> getPostCreationValues(MyTD_Post& post);
    // Writes the whole post (those values) in one guarded update. Nothing is stored here: the feed brings
    // the post back. Completion: (the post, none) on the main queue; offline at once with (none, the
    // generic error); refused: (none, the database's error).
    void createPost(MyTD_Post& post, PostCompletion completion);

    // Writes the post's details keys and its whole main content (attachments it no longer lists go) in one
    // guarded multi-path update: either all of it is written or nothing. Counters are never written.
    // Completion as createPost's.
    void modifyPost(const MyTD_Post& post, PostCompletion completion);

    // Adds the whole part of seconds, held to the 32-bit counter's range (nothing for NaN or infinity), to
    // the post's "counter_streaming_seconds" by the core's counter transaction. The completion is not used:
    // the transaction has no answer.
    void addLiveStreamingSecondsOnPost(const std::string& postId, double seconds, std::function<void()> completion);

private:
    // Under _synchObject and unless ref's address and handlerType are recorded: attaches a listener of
    // eventType on query (ref itself when none) that hands each non-null delivery to deliver on the
    // background global queue, and records it. Answers whether it attached one.
    bool listenOnce(const platform::cloud::DatabaseReference& ref, const platform::cloud::DatabaseQuery& query,
                    platform::cloud::DatabaseEventType eventType, std::string_view handlerType, const char* label,
                    MyTD_CloudListener::Delivery deliver);
    // Merges one changed counter into the stored counters (reset ones for a post not stored), stores them
    // and posts.
    void mergeCounter(const std::string& postId, const std::string& key, const nlohmann::json& value);
    // Sends values below ref as one guarded update and answers post or the error.
    static void write(const platform::cloud::DatabaseReference& ref, nlohmann::json values, const MyTD_Post& post,
                      PostCompletion completion);

    // Held while one counter change reads, merges and stores the post's counters (posting follows).
    platform::RankedMutex _postCounterSynch{platform::lock_rank::kManager,
                                            "MyTD_Posts_NetworkManager._postCounterSynch"};
    // Held while one listener (the feed, or one of a post's three) is tested for and attached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Posts_NetworkManager._synchObject"};
};

}  // namespace tandivo
