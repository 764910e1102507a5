#pragma once
// The posts domain: the feed started after log-in, the stored lists, the look-up of one post (store first,
// then the cloud), new posts and their attachments' uploads, edits, the stores the posts cloud manager files
// what it receives through, and the logged member's marks on a post (like, opened, seen, new). Held by the
// data manager (MyTandivo dataManager postsManager); any thread may call it with its Device current. It has
// no lock of its own and calls nothing while the store lock is held.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_PostsPage.h"

namespace tandivo {

struct MyTD_User_Private_Post;

class MyTD_Posts_Manager {
public:
    using PostCompletion =
        std::function<void(const std::optional<MyTD_Post>& post, const std::optional<platform::Error>& error)>;
    using MediaCompletion = std::function<void(const std::optional<MyTD_Post_Main_Media>& media,
                                               const std::optional<platform::Error>& error)>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    MyTD_Posts_Manager() = default;
    MyTD_Posts_Manager(const MyTD_Posts_Manager&) = delete;
    MyTD_Posts_Manager& operator=(const MyTD_Posts_Manager&) = delete;

    // The last domain start of the log-in start: the feed listener, then the news topics through the push
    // manager's initializePushToken(""). Returns at once.
    void initializePosts();

    // Stored, shown posts of the logged member's rows, newest first: all of them, those marked favourite,
    // those the logged member created, those of one section.
    std::vector<MyTD_Post> getAllPosts();
    std::vector<MyTD_Post> getAllPostsFavorite();
    std::vector<MyTD_Post> getAllMyPosts();
    std::vector<MyTD_Post> getPostsOfSection(const std::string& sectionId);
    // The section's stored shown posts a page at a time, and those created since a time, each a range of
    // the section's index (MyTD_Posts_DBManager getPostsForSectionPage, getPostsForSectionSince).
    MyTD_PostsPage getPostsOfSectionPage(const std::string& sectionId, std::optional<int64_t> before, int count);
    std::vector<MyTD_Post> getPostsOfSectionSince(const std::string& sectionId, int64_t since);

    // Attaches the post's three listeners (once each).
    void synchPost(const std::string& postId);

    // The stored post of that id, or none, and the post's listeners and author record kept live. A stored
    // post is also answered to the completion (may be empty) before this returns. One not stored is read
    // from the cloud and answered once on the background global queue: (the post, stored with its author's
    // public record asked for), (none, the generic error) when it does not exist, (none, the database's
    // error) when the read is refused. An id that is no key answers the generic error there and attaches
    // nothing; a refused read attaches nothing either.
    std::optional<MyTD_Post> getPost(const std::string& postId, PostCompletion completion);
    // Asks for the post's author's public record and for its discussion (both stored and kept live by their
    // own managers).
    void finalizeGetPost(const MyTD_Post& post);

    // A new post of that type ("TYPE_NORMAL", "TYPE_EVENT") with a new id, parts reset; nothing written.
    MyTD_Post createNewEmptyPostWithType(const std::string& postType);

    // Uploads one attachment of postId: caches data and thumbnail under the attachment's media id, uploads
    // them, and answers the attachment (file size text, thumbnail size in pixels, both addresses, the given
    // caption, type and sequence) with none; it is not added to any post. The generic error, with nothing
    // uploaded, for a thumbnail that is no picture and offline (the bytes then stay in the cache); the
    // generic error for any failed upload. Completion at once on the caller's thread for a refusal, else on
    // the main queue.
    void uploadData(platform::Bytes data, platform::Bytes thumbnail, const std::string& mediaType,
                    const std::string& caption, const std::string& postMediaId, const std::string& postId,
                    int64_t sequence, MediaCompletion completion);

    // Publishes a new post of the logged member (its creator): refused at once with the generic error unless
    // its section is one the member may write on. The whole post is written in one update with its new
    // public discussion, which it names, so that the rules accept or refuse both; nothing is stored until
    // the feed brings it. Completion: (the post naming its discussion, none) on the main queue, or (none,
    // the error) with nothing written. A refused publication also deletes the files of the attachments
    // uploaded for it (their addresses set), so nothing of it stays in the cloud.
    void createNewPost(MyTD_Post post, PostCompletion completion);
    // The post with the logged member as creator, title, message and the attachments added, published as
    // above.
    void createNewPost(MyTD_Post post, const std::string& title, const std::string& message,
                       const std::vector<MyTD_Post_Main_Media>& medias, PostCompletion completion);
    // The post with the logged member as creator, title, message and only the given attachments, written as
    // modifyPost below (same checks).
    void modifyPost(MyTD_Post post, const std::string& title, const std::string& message,
                    const std::vector<MyTD_Post_Main_Media>& medias, PostCompletion completion);
    // Writes the edited details and main content of a post the logged member created, and stores them once
    // the cloud accepted them. Refused at once with the generic error, nothing stored or written, unless
    // the stored post's creator is the logged member and a changed section is one the member may write on.
    // A failed write (offline: the generic error at once) stores nothing. A refusal, at once or by the
    // cloud, deletes the files of the uploaded attachments the stored post does not hold. Completion: (the
    // post, none) on the main queue, or (none, the error).
    void modifyPost(MyTD_Post post, PostCompletion completion);

    // Stores of the posts cloud manager (its background queue). Each answers what the table merged.
    // savePost and savePostDetails first ask for the author's public record; savePost and savePostMain
    // refresh the attachments' media cache entries.
    MyTD_Post savePost(const MyTD_Post& post);
    MyTD_Post_Details savePostDetails(const MyTD_Post_Details& details);
    MyTD_Post_Main savePostMain(const MyTD_Post_Main& main, const std::string& postId);
    MyTD_Post_Counters savePostCounters(const MyTD_Post_Counters& counters, const std::string& postId);
    // Keeps each attachment's media cache entry in step with its addresses: a changed side is marked stale
    // (bytes uploaded from this Device under the same addresses stay valid).
    void checkMain(const MyTD_Post_Main& main, const std::string& postId);
    void checkMedia(const MyTD_Post_Main_Media& media, const std::string& postId);

    // The logged member's marks ----------------------------------------------------------------------------

    // Whether the logged member created the post (the stored one for an id; NO when not stored).
    bool isCreatorByPost(const MyTD_Post& post);
    bool isCreatorByPostId(const std::string& postId);
    // The logged member's row of the post; NO without a row, except isNew: YES.
    bool isFavorite(const std::string& postId);
    bool isLike(const std::string& postId);
    bool isVisualized(const std::string& postId);
    bool isPreviewVisualized(const std::string& postId);
    bool isNew(const std::string& postId);
    // Marks the like ("YES" / "NO") through the logged-user manager, whose write the completion reports, and
    // answers the stored post with one like more / fewer (never below 0) in the answered copy only; none
    // when the post is not stored.
    std::optional<MyTD_Post> setLike(const std::string& postId, Completion completion);
    std::optional<MyTD_Post> setNotLike(const std::string& postId, Completion completion);
    // Marks the stored post favourite, then follows its discussion (joined, no member entry); unfavourite
    // marks it "NONE", then leaves the discussion. The completion gets the first error: a refused mark
    // leaves the discussion alone, a failed join or leave leaves the mark written. A post not stored, or
    // without discussion: the generic error, nothing written.
    void setFavorite(const std::string& postId, Completion completion);
    void setNotFavorite(const std::string& postId, Completion completion);
    // Marks the post opened / seen in a list; a mark already set writes nothing and completes with none.
    void setVisualized(const std::string& postId, Completion completion);
    void setPreviewisualized(const std::string& postId, Completion completion);

private:
    // Whether the logged member may publish in the section (getAllSectionsToWriteOn).
    static bool canWriteOn(const std::string& sectionId);
    // Deletes the files of the post's attachments that were uploaded (their addresses set), but for those
    // of the attachments kept holds (by attachment id).
    static void removeUploadedAttachments(const MyTD_Post& post, const MyTD_Post_Main_Medias& kept = {});
    // The favourite mark (set or cleared), then the stored post's discussion joined or left.
    void changeFavorite(const std::string& postId, bool favorite, Completion completion);
    std::optional<MyTD_User_Private_Post> loggedRow(const std::string& postId);
    // The stored post with its like counter moved by step (not below 0), in the answered copy only.
    std::optional<MyTD_Post> withLikes(const std::string& postId, int64_t step);
};

}  // namespace tandivo
