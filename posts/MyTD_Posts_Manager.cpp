/*
 * Serves the posts domain by combining the local posts table, the posts cloud manager and the
 * managers of conversations, sections, media, users and push. Reads are answered from the table,
 * and getPost falls back on a cloud check for a post not stored, then attaches listeners. A new
 * post is published through the conversations manager, an edit through the posts cloud manager,
 * whose accepted answer is then filed with savePostDetails and savePostMain. Marks are written and
 * read through the logged-user manager. The class keeps no state of its own; attachments are
 * uploaded before the publication or edit that carries them, and a refusal there deletes their
 * files.
 */
#include "posts/MyTD_Posts_Manager.h"

#include <algorithm>
#include <utility>

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Post.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr MyTD_MethodLog log{"MyTD_Posts_Manager:"};

// Both managers are looked up at each use and dereferenced unchecked, so they must exist before
// any method here is called.
MyTD_Posts_DBManager& table() { return *MyTandivo::dbManager().postsDBManager(); }
MyTD_Posts_NetworkManager& cloud() { return *MyTandivo::networkManager().postsNetworkManager(); }

// Asks for the author's public record with a completion that does nothing: the users' managers store it and
// keep it live.
void askForAuthor(const std::string& creatorId) {
    if (MyTD_Utils::isStringEmptyOrNull(creatorId)) return;
    // Without a users' manager the request is dropped, so filing a post does not depend on its
    // author's record.
    if (auto members = MyTandivo::dataManager().usersPublicManager()) members->getUserPublic(creatorId, nullptr);
}

}  // namespace

void MyTD_Posts_Manager::initializePosts() {
    log("initializePosts");
    cloud().initializePosts();
    // The news topics are subscribed at every log-in through this call.
    MyTandivo::pushManager().initializePushToken("");
}

// Lists ---------------------------------------------------------------------------------------------------------

std::vector<MyTD_Post> MyTD_Posts_Manager::getAllPosts() { return table().getAllPosts(); }

// Joins two tables by hand: the member's private rows give the ids marked "FAVORITE", and the
// posts table turns those ids into posts. With nobody logged in the list is empty and neither
// table is asked.
std::vector<MyTD_Post> MyTD_Posts_Manager::getAllPostsFavorite() {
    const std::string userId = loggedUserId().value_or("");
    if (userId.empty()) return {};
    return table().getShownPostsWithIds(
        MyTandivo::dbManager().usersPrivateDBManager()->getUserPrivatePostIdsWithStatus(userId, "FAVORITE"));
}

std::vector<MyTD_Post> MyTD_Posts_Manager::getAllMyPosts() {
    const std::string userId = loggedUserId().value_or("");
    // With nobody logged in the table is not asked for posts of an empty creator id.
    return userId.empty() ? std::vector<MyTD_Post>{} : table().getAllPostsOfCreator(userId);
}

std::vector<MyTD_Post> MyTD_Posts_Manager::getPostsOfSection(const std::string& sectionId) {
    return table().getAllPostsForSection(sectionId);
}

MyTD_PostsPage MyTD_Posts_Manager::getPostsOfSectionPage(const std::string& sectionId, std::optional<int64_t> before,
                                                         int count) {
    return table().getPostsForSectionPage(sectionId, before, count);
}

std::vector<MyTD_Post> MyTD_Posts_Manager::getPostsOfSectionSince(const std::string& sectionId, int64_t since) {
    return table().getPostsForSectionSince(sectionId, since);
}

// Look-up -------------------------------------------------------------------------------------------------------

void MyTD_Posts_Manager::synchPost(const std::string& postId) { cloud().synchPost(postId); }

// The returned value is only ever the table's copy, so a caller that gets none has to wait for the
// completion. Callers passing nullptr (isCreatorByPostId, withLikes, changeFavorite) use it as a
// look-up in the store which, on a miss, also starts the cloud check, so a later call may find the
// post.
std::optional<MyTD_Post> MyTD_Posts_Manager::getPost(const std::string& postId, PostCompletion completion) {
    log("getPost");
    // validateKey answers something when the id cannot serve as a key, so a true condition means a
    // bad id.
    if (platform::cloud::validateKey(postId)) {
        // Queued rather than called directly, so the completion does not run on the caller's
        // stack. The stored branch below does call it directly, and callers must cope with both.
        platform::Device::current().world().globalQueue(platform::Priority::Background).async(
            [completion = std::move(completion)] {
                if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            });
        return std::nullopt;
    }
    if (auto stored = table().getPostById(postId)) {
        // A caller that uses both the completion and the returned value handles the same stored
        // post twice.
        if (completion) completion(stored, std::nullopt);
        // The stored copy may be behind the cloud, so a hit attaches the listeners too.
        synchPost(postId);
        finalizeGetPost(*stored);
        return stored;
    }
    // The answer comes after this method may have returned: postId is captured as a copy for that
    // reason, and this must still be alive then.
    cloud().checkPost(postId, [this, postId, completion = std::move(completion)](
                      const std::optional<MyTD_Post>& post, const std::optional<platform::Error>& error) {
        if (post) finalizeGetPost(*post);
        if (completion) completion(post, error);
        // A post that does not exist yet is listened to all the same, so it arrives once made; a refused
        // read (its error has the database's domain) is not.
        if (post || error->domain.empty()) synchPost(postId);
    });
    return std::nullopt;
}

// Fetches the two records a post refers to by id. Both requests carry no completion, so nothing
// here waits for them or learns whether they succeeded.
void MyTD_Posts_Manager::finalizeGetPost(const MyTD_Post& post) {
    log("finalizeGetPost");
    askForAuthor(post.details.creatorId);
    if (!MyTD_Utils::isStringEmptyOrNull(post.details.conversationId)) {
        MyTandivo::dataManager().conversationsManager()->getConversation(post.details.conversationId, nullptr);
    }
}

// New posts and edits -------------------------------------------------------------------------------------------

MyTD_Post MyTD_Posts_Manager::createNewEmptyPostWithType(const std::string& postType) {
    log("createNewEmptyPostWithType");
    MyTD_Post post;
    // The id exists before anything is written, so attachments can be uploaded under it with
    // uploadData ahead of createNewPost.
    post.details.postId = cloud().createPostID();
    post.details.post_type = postType;
    return post;
}

// Fills two descriptions: media is what the post will hold, scratch only measures the bytes. The
// measures are taken before the upload because both buffers are moved into it, and the addresses
// are added once it answers.
void MyTD_Posts_Manager::uploadData(platform::Bytes data, platform::Bytes thumbnail, const std::string& mediaType,
                                    const std::string& caption, const std::string& postMediaId,
                                    const std::string& postId, int64_t sequence, MediaCompletion completion) {
    log("uploadData");
    // A thumbnail no screen could show is not worth a file in the cloud.
    if (!platform::media::Image::decode(thumbnail).ok()) {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    MyTD_Post_Main_Media media;
    media.mediaId = postMediaId;
    media.caption = caption;
    media.file_type = mediaType;
    media.sequence = sequence;
    MyTD_Media scratch;
    scratch.caption = caption;
    scratch.setNewData(data);
    scratch.setNewThumbnail(thumbnail);
    // A measure scratch could not give becomes an empty text or 0, and the upload goes on.
    media.file_size = scratch.data_size.value_or("");
    media.thumbnail_width = scratch.thumbnail_width.value_or(0);
    media.thumbnail_height = scratch.thumbnail_height.value_or(0);

    // The cache id and both cloud paths come from the same pair of post id and attachment id.
    // removeUploadedAttachments rebuilds the paths from that pair, so an id changed after the
    // upload would put the files out of its reach. Both buffers are moved away here and must not
    // be read below.
    MyTandivo::dataManager().uploadSaveNewMedia(
        MyTD_Media_Manager::getPost_MediaId(postId, postMediaId), mediaType, std::move(data), std::move(thumbnail),
        MyTD_Media_Manager::getPost_MediaPath_Data(postId, postMediaId),
        MyTD_Media_Manager::getPost_MediaPath_Thumbnail(postId, postMediaId),
        [media, completion = std::move(completion)](const std::optional<std::string>& dataUrl,
                                                    const std::optional<std::string>& thumbnailUrl,
                                                    const std::optional<platform::Error>& error) mutable {
            if (!completion) return;
            if (error) return completion(std::nullopt, error);
            // An absent address is kept as an empty text, which removeUploadedAttachments reads as
            // a side that was not uploaded.
            media.file_url = dataUrl.value_or("");
            media.thumbnail_url = thumbnailUrl.value_or("");
            completion(media, std::nullopt);
        });
}

// The list is asked for at each call instead of being kept, so the answer follows what the
// sections manager reports at that moment. A section that is not in the list, or an empty list,
// gives false.
bool MyTD_Posts_Manager::canWriteOn(const std::string& sectionId) {
    const auto sections = MyTandivo::dataManager().sectionsManager()->getAllSectionsToWriteOn();
    return std::any_of(sections.begin(), sections.end(),
                       [&](const MyTD_Section& section) { return section.details.sectionId == sectionId; });
}

void MyTD_Posts_Manager::createNewPost(MyTD_Post post, PostCompletion completion) {
    log("createNewPost");
    // Replaces any creator the caller put in. With nobody logged in it becomes empty, which the
    // check below refuses.
    post.details.creatorId = loggedUserId().value_or("");
    // A publication refused here or by the rules leaves nothing behind: no discussion, no post, and none of
    // the attachments uploaded for it.
    const auto refused = [post, completion](const std::optional<platform::Error>& error) {
        // No kept attachments are given: the post is new, so no stored version still needs its
        // files.
        removeUploadedAttachments(post);
        // Refusals decided here pass no error and get the generic one; an error from the write is
        // passed on unchanged.
        if (completion) completion(std::nullopt, error ? error : MyTD_Utils::createGenericErrorWithCode(0));
    };
    if (post.details.creatorId.empty() || !canWriteOn(post.details.sectionId)) return refused(std::nullopt);
    MyTandivo::dataManager().conversationsManager()->createConversationForPost(
        post, [post, refused, completion](const std::optional<MyTD_Conversation>& discussion,
                                          const std::optional<platform::Error>& error) {
            // The discussion decides, not the error. No discussion means nothing was written; a
            // discussion with an error means the post is out. Testing the error first would delete
            // the attachments of a published post.
            if (!discussion) return refused(error);
            // Written with its discussion; a first message that failed after that write leaves the post
            // published all the same.
            if (error) {
                platform::systemLog("MyTD_Posts_Manager:createNewPost: published, but the first message of its "
                                    "discussion failed");
            }
            MyTD_Post published = post;
            // The id named by the discussion wins, and the post's own id serves when it names
            // none.
            published.details.postId = discussion->details.postId.value_or(post.details.postId);
            published.details.conversationId = discussion->details.conversationId;
            if (completion) completion(published, std::nullopt);
        });
}

// Works from the attachment list alone, without asking the cloud what exists. For example, with
// attachment a held by kept and attachment b having only a thumbnail address, a is left alone and
// both paths of b are removed.
void MyTD_Posts_Manager::removeUploadedAttachments(const MyTD_Post& post, const MyTD_Post_Main_Medias& kept) {
    const std::string& postId = post.details.postId;
    for (const MyTD_Post_Main_Media& media : post.main.medias.elements) {
        if (media.file_url.empty() && media.thumbnail_url.empty()) continue;
        // The paths depend on the ids alone, so deleting the files of a kept id would take away
        // those the stored post shows, even if the address differs.
        if (kept.getByMediaId(media.mediaId)) continue;
        for (const auto& path : {MyTD_Media_Manager::getPost_MediaPath_Data(postId, media.mediaId),
                                 MyTD_Media_Manager::getPost_MediaPath_Thumbnail(postId, media.mediaId)}) {
            // A path that could not be built is skipped. The removals have no completion, so a
            // refusal is reported without waiting for them.
            if (path) MyTandivo::networkManager().removeFile(*path, nullptr);
        }
    }
}

void MyTD_Posts_Manager::createNewPost(MyTD_Post post, const std::string& title, const std::string& message,
                                       const std::vector<MyTD_Post_Main_Media>& medias, PostCompletion completion) {
    log("createNewPost:withTitle:withMessage:withMedias");
    post.main.title = title;
    post.main.message = message;
    // Added to whatever attachments the post already holds, unlike the matching modifyPost, which
    // empties the list first.
    for (const MyTD_Post_Main_Media& media : medias) post.main.medias.insertUpdateMedia(media);
    createNewPost(std::move(post), std::move(completion));
}

void MyTD_Posts_Manager::modifyPost(MyTD_Post post, const std::string& title, const std::string& message,
                                    const std::vector<MyTD_Post_Main_Media>& medias, PostCompletion completion) {
    log("modifyPost:withTitle:withMessage:withMedias");
    post.main.title = title;
    post.main.message = message;
    // Makes the given attachments the whole list; without this, one the member dropped would stay
    // in the post.
    post.main.medias.elements.clear();
    for (const MyTD_Post_Main_Media& media : medias) post.main.medias.insertUpdateMedia(media);
    modifyPost(std::move(post), std::move(completion));
}

void MyTD_Posts_Manager::modifyPost(MyTD_Post post, PostCompletion completion) {
    log("modifyPost");
    const std::string userId = loggedUserId().value_or("");
    // Taken once, before the write, and captured by the refusal: a late refusal compares with the
    // attachments as they were when the edit began.
    const auto stored = table().getPostById(post.details.postId);
    // A change refused here or by the rules leaves none of the attachments uploaded for it: those the stored
    // post does not hold (its own files stay, it still shows them). Without a stored post what is new
    // cannot be told, so nothing is deleted.
    const auto refused = [post, stored, completion](const std::optional<platform::Error>& error) {
        if (stored) removeUploadedAttachments(post, stored->main.medias);
        if (completion) completion(std::nullopt, error ? error : MyTD_Utils::createGenericErrorWithCode(0));
    };
    // Ownership is judged on the stored post, because the creator in the one passed in is whatever
    // the caller left there. stored has to be tested before it is dereferenced.
    if (userId.empty() || !stored || stored->details.creatorId != userId) return refused(std::nullopt);
    // An edit that keeps its section skips the check, so a member who can no longer publish there
    // can still correct the post. Moving it from section A to B requires B to be writable.
    if (post.details.sectionId != stored->details.sectionId && !canWriteOn(post.details.sectionId)) {
        return refused(std::nullopt);
    }
    post.details.creatorId = userId;
    cloud().modifyPost(post, [this, refused, completion](const std::optional<MyTD_Post>& written,
                                                         const std::optional<platform::Error>& error) {
        if (error) return refused(error);
        // Filed part by part rather than through savePost, so the counters of the edited copy do
        // not reach the table.
        savePostDetails(written->details);
        savePostMain(written->main, written->details.postId);
        if (completion) completion(written, std::nullopt);
    });
}

// Stores --------------------------------------------------------------------------------------------------------

MyTD_Post MyTD_Posts_Manager::savePost(const MyTD_Post& post) {
    log("savePost");
    MyTD_Post stored = table().insertUpdatePost(post);
    // The author comes from the merged post, while the attachments below come from the received
    // one, so the cache is compared with what has just arrived.
    askForAuthor(stored.details.creatorId);
    checkMain(post.main, post.details.postId);
    return stored;
}

MyTD_Post_Details MyTD_Posts_Manager::savePostDetails(const MyTD_Post_Details& details) {
    log("savePostDetails");
    askForAuthor(details.creatorId);
    return table().insertUpdatePostDetails(details);
}

MyTD_Post_Main MyTD_Posts_Manager::savePostMain(const MyTD_Post_Main& main, const std::string& postId) {
    log("savePostMain");
    MyTD_Post_Main stored = table().insertUpdatePostMain(main, postId);
    checkMain(main, postId);
    return stored;
}

MyTD_Post_Counters MyTD_Posts_Manager::savePostCounters(const MyTD_Post_Counters& counters,
                                                        const std::string& postId) {
    log("savePostCounters");
    // Unlike the other saves, this one has no follow-up: no author is asked for and no cache entry
    // is refreshed.
    return table().insertUpdatePostCounters(counters, postId);
}

void MyTD_Posts_Manager::checkMain(const MyTD_Post_Main& main, const std::string& postId) {
    for (const MyTD_Post_Main_Media& media : main.medias.elements) checkMedia(media, postId);
}

// Builds a description with no bytes in it, for the media table to compare with its own entry. The
// id must be made by getPost_MediaId as in uploadData, or the entry cached by the upload would not
// be matched.
void MyTD_Posts_Manager::checkMedia(const MyTD_Post_Main_Media& media, const std::string& postId) {
    log("checkMedia");
    MyTD_Media described;
    described.mediaId = MyTD_Media_Manager::getPost_MediaId(postId, media.mediaId);
    described.media_type = media.file_type;
    described.data_url = media.file_url;
    described.thumbnail_url = media.thumbnail_url;
    described.timestamp_update = media.timestamp_update;
    described.data_size = media.file_size;
    MyTandivo::dbManager().mediaDBManager()->refreshAddresses(described);
}

// The logged member's marks -------------------------------------------------------------------------------------

bool MyTD_Posts_Manager::isCreatorByPost(const MyTD_Post& post) {
    const std::string userId = loggedUserId().value_or("");
    // Without the empty test, nobody logged in would count as the creator of a post that has no
    // creator id.
    return !userId.empty() && userId == post.details.creatorId;
}

bool MyTD_Posts_Manager::isCreatorByPostId(const std::string& postId) {
    // False may only mean that the post is not stored yet; the look-up starts the cloud check, so
    // a later call can answer differently.
    const auto post = getPost(postId, nullptr);
    return post && isCreatorByPost(*post);
}

// Each of the mark questions below reads the row anew; nothing is kept between calls.
std::optional<MyTD_User_Private_Post> MyTD_Posts_Manager::loggedRow(const std::string& postId) {
    return loggedManager().getUserLoggedPrivatePost(postId);
}

bool MyTD_Posts_Manager::isFavorite(const std::string& postId) {
    const auto row = loggedRow(postId);
    return row && row->isFavorite();
}

bool MyTD_Posts_Manager::isLike(const std::string& postId) {
    const auto row = loggedRow(postId);
    return row && row->isLike();
}

bool MyTD_Posts_Manager::isVisualized(const std::string& postId) {
    const auto row = loggedRow(postId);
    return row && row->isOpened();
}

bool MyTD_Posts_Manager::isPreviewVisualized(const std::string& postId) {
    const auto row = loggedRow(postId);
    return row && row->isPreviewOpened();
}

bool MyTD_Posts_Manager::isNew(const std::string& postId) {
    const auto row = loggedRow(postId);
    // A member without a row has left no mark on the post, so it counts as new; the test for a
    // missing row must come first, as the row is dereferenced after it.
    return !row || row->isNew();
}

std::optional<MyTD_Post> MyTD_Posts_Manager::withLikes(const std::string& postId, int64_t step) {
    auto post = getPost(postId, nullptr);
    // A stored count of 7 with step +1 answers 8, and 0 with step -1 gives max(0, -1) = 0. The
    // type is spelled out because the literal 0 is an int and std::max needs both arguments alike.
    if (post) post->counters.counter_likes = std::max<int64_t>(0, post->counters.counter_likes + step);
    return post;
}

std::optional<MyTD_Post> MyTD_Posts_Manager::setLike(const std::string& postId, Completion completion) {
    log("setLike");
    loggedManager().setLikeToPost(postId, std::move(completion));
    // The count is moved without waiting for the mark's write, so it can show a like that is
    // refused later. The step starts from the stored counter each time, not from an earlier
    // answer.
    return withLikes(postId, +1);
}

std::optional<MyTD_Post> MyTD_Posts_Manager::setNotLike(const std::string& postId, Completion completion) {
    log("setNotLike");
    loggedManager().setUnlikeToPost(postId, std::move(completion));
    return withLikes(postId, -1);
}

void MyTD_Posts_Manager::setFavorite(const std::string& postId, Completion completion) {
    log("setFavorite");
    changeFavorite(postId, true, std::move(completion));
}

void MyTD_Posts_Manager::setNotFavorite(const std::string& postId, Completion completion) {
    log("setNotFavorite");
    changeFavorite(postId, false, std::move(completion));
}

void MyTD_Posts_Manager::changeFavorite(const std::string& postId, bool favorite, Completion completion) {
    // A post missing here is refused at once, but the look-up also starts its cloud check, so a
    // later try can succeed.
    const auto stored = getPost(postId, nullptr);
    // The discussion to follow is the stored post's: without it there is nothing to join or leave.
    if (!stored || MyTD_Utils::isStringEmptyOrNull(stored->details.conversationId)) {
        if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    // Runs as the completion of the mark, after this method may have returned, so it holds copies
    // and neither this nor the stored post. The discussion followed is the one the post named at
    // the time of the call.
    const auto follow = [favorite, conversationId = stored->details.conversationId,
                         completion = std::move(completion)](const std::optional<platform::Error>& error) {
        if (error) {
            if (completion) completion(error);
            return;
        }
        auto& conversations = *MyTandivo::dataManager().conversationsManager();
        if (favorite) {
            // The join time is read once the mark is accepted, not when the member asked for it.
            conversations.joinConversation(conversationId, MyTD_Utils::getCurrentTimestampNumber(), false, completion);
        } else {
            conversations.leaveConversation(conversationId, completion);
        }
    };
    if (favorite) {
        loggedManager().setFavoriteToPost(postId, follow);
    } else {
        loggedManager().setUnfavoriteToPost(postId, follow);
    }
}

void MyTD_Posts_Manager::setVisualized(const std::string& postId, Completion completion) {
    log("setVisualized");
    // No stored post is looked up first, unlike for a favourite: this mark touches no discussion,
    // so the id alone is enough.
    loggedManager().setVisualizedPost(postId, std::move(completion));
}

void MyTD_Posts_Manager::setPreviewisualized(const std::string& postId, Completion completion) {
    log("setPreviewisualized");
    loggedManager().setPreviewVisualizedPost(postId, std::move(completion));
}

}  // namespace tandivo
