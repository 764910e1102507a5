// The post editor's save: the checks, the attachments uploaded one at a time, then the publication or the
// rewrite of the post.
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "shell/MainQueueHop.h"
#include "shell/ViewAdditions.h"

namespace tandivo {
namespace {

using platform::localizedString;

}  // namespace

// Drives a save as a loop through the main queue: uploadingMedias walks the attachments until it
// meets one with no data_url, hands it to upload and returns, and the completion stores the new
// address and calls uploadingMedias again. Three new attachments, each answered with an address,
// take four rounds, the last of which goes on to createPost or modifyPost. Both hand the manager
// the completion built by postSaved, which ends in postSavedSuccess or postSavedError. Between
// rounds the progress lives in medias_, while cached_ mirrors what the media cache holds.
// Completions keep only a weak reference to the editor.
void MyPostModifierViewController::onClick_Save() {
    const MyTD_Post& post = postToUpload_;
    const char* problem = nullptr;
    // The tests form one chain, so a single alert names the first problem: a post lacking both
    // title and message is reported for its title.
    if (!somethingChanged_) problem = "strlocPostCreator_Error_No_Changes";
    else if (MyUtils::isStringEmptyOrNull(post.details.sectionId)) problem = "strlocPostCreator_Error_No_Section";
    else if (MyUtils::isStringEmptyOrNull(post.main.title)) problem = "strlocPostCreator_Error_No_Title";
    else if (MyUtils::isStringEmptyOrNull(post.main.message)) problem = "strlocPostCreator_Error_No_Message";
    if (problem) return ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"), localizedString(problem));
    uploadingMedias();
}

void MyPostModifierViewController::cacheRecord(const MyTD_Media& record) {
    const std::string mediaId = record.mediaId.value_or("");
    const auto known = cached_.find(mediaId);
    // Each round passes the already handled records through here again; an equal copy means the
    // cache needs no second write.
    if (known != cached_.end() && known->second == record) return;
    const auto table = MyTandivo::dbManager().mediaDBManager();
    // Returning before cached_ is updated leaves the record marked as unwritten, so the next round
    // tries it again.
    if (!table) return;
    table->insertUpdateMedia(record);
    cached_[mediaId] = record;
}

void MyPostModifierViewController::uploadingMedias() {
    platform::assertMainQueue("MyPostModifierViewController::uploadingMedias");
    overlay_.showHUD(*view(), localizedString("strlocSaving"));
    const std::string& postId = postToUpload_.details.postId;
    const auto network = MyTandivo::networkManager().postsNetworkManager();
    // Rebuilt in full each round, in the order shown.
    postToUpload_.main.medias.elements.clear();
    for (size_t index = 0; index < medias_.size(); ++index) {
        // Sequences count from one: the record at index 0 is attachment 1, and the same number
        // goes into the progress and failure texts.
        const int64_t position = static_cast<int64_t>(index) + 1;
        MyTD_Media& record = medias_[index];
        // The id is kept in medias_, so later rounds and a repeated save find it and do not create
        // another one for the same attachment.
        if (MyUtils::isStringEmptyOrNull(record.mediaId) && network) {
            record.mediaId = MyTD_Media_Manager::getPost_MediaId(postId, network->createPostMediaID(postId));
        }
        MyTD_Post_Main_Media attachment;
        // Derived afresh from the post id and the media id, both of which stay the same from round
        // to round.
        attachment.mediaId = MyTD_Media_Manager::getPost_PostMediaId(postId, record.mediaId.value_or(""));
        attachment.sequence = position;
        attachment.copyFromMedia(record);
        postToUpload_.main.medias.insertUpdateMedia(attachment);
        cacheRecord(record);
        // Leaves the list partly built: with the first of three uploaded, this round adds
        // attachments 1 and 2, starts the upload of 2 and returns. Only a round that never returns
        // here reaches the publication, with all three in the post.
        if (MyUtils::isStringEmptyOrNull(record.data_url)) {
            overlay_.showHUD(*view(), platform::format(localizedString("strlocPostCreator_Saving_Media_X"), {position}));
            return upload(index, position, attachment.mediaId);
        }
    }
    if (isToModify_) modifyPost();
    else createPost();
}

void MyPostModifierViewController::upload(size_t index, int64_t position, const std::string& postMediaId) {
    const MyTD_Media& record = medias_[index];
    const auto posts = MyTandivo::dataManager().postsManager();
    // Built before the upload starts, because the completion gets copies of what it needs and no
    // reference into medias_.
    const std::string failure = platform::format(localizedString("strlocPostCreator_Error_saving_media"), {position});
    if (!posts) return postSavedError(failure);
    const std::string mediaId = record.mediaId.value_or("");
    posts->uploadData(
        record.data.value_or(platform::Bytes{}), record.thumbnail_data.value_or(platform::Bytes{}),
        record.media_type.value_or(""), record.caption.value_or(""), postMediaId, postToUpload_.details.postId, position,
        [hop = MainQueueHop(), weak = weakSelf(), mediaId, failure](
            const std::optional<MyTD_Post_Main_Media>& uploaded, const std::optional<platform::Error>& error) {
            // The answer passes through hop before it touches the editor, since uploadingMedias
            // asserts the main queue.
            hop([weak, uploaded, error, mediaId, failure] {
                const auto editor = weak.lock();
                if (!editor) return;
                // A failure ends the loop. Addresses from earlier rounds stay in medias_, so the
                // next save skips those attachments and resumes with this one.
                if (error || !uploaded) return editor->postSavedError(failure);
                editor->postToUpload_.main.medias.insertUpdateMedia(*uploaded);
                for (MyTD_Media& sent : editor->medias_) {
                    // Found by media id, not by index, so the answer reaches its own record
                    // wherever that stands in the list now.
                    if (sent.mediaId != mediaId) continue;
                    sent.data_url = uploaded->file_url;
                    sent.thumbnail_url = uploaded->thumbnail_url;
                    // The upload stored these bytes and addresses in the cache already.
                    editor->cached_[mediaId] = sent;
                }
                // Its row now reads uploaded.
                editor->reloadData();
                // Must come after the addresses are set: the new round clears the post's list,
                // rebuilds it from medias_ and would send this attachment again if its data_url
                // were still missing.
                editor->uploadingMedias();
            });
        });
}

// Serves both createPost and modifyPost. The returned post is not used; the error alone decides
// the outcome.
std::function<void(const std::optional<MyTD_Post>&, const std::optional<platform::Error>&)>
MyPostModifierViewController::postSaved() {
    return [hop = MainQueueHop(), weak = weakSelf()](const std::optional<MyTD_Post>&,
                                                     const std::optional<platform::Error>& error) {
        hop([weak, error] {
            const auto editor = weak.lock();
            if (!editor) return;
            if (!error) return editor->postSavedSuccess();
            // A refused save deletes the attachments it uploaded, all but those the post held already: the
            // next save uploads them again.
            for (MyTD_Media& record : editor->medias_) {
                // If the post came with attachment A and B was added, a refusal clears the
                // addresses of B and keeps those of A.
                if (editor->publishedMediaIds_.count(record.mediaId.value_or("")) > 0) continue;
                // cached_ still holds the old addresses, so the next round's cacheRecord sees a
                // difference and writes the cleared record.
                record.data_url.reset();
                record.thumbnail_url.reset();
            }
            editor->reloadData();
            editor->postSavedError(localizedString("strlocErrorConnection"));
        });
    };
}

void MyPostModifierViewController::createPost() {
    overlay_.showHUD(*view(), localizedString("strlocPostCreator_Saving_Creating_Post"));
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts) return postSavedError(localizedString("strlocErrorConnection"));
    posts->createNewPost(postToUpload_, postSaved());
}

void MyPostModifierViewController::modifyPost() {
    overlay_.showHUD(*view(), localizedString("strlocPostCreator_Saving_Creating_Post"));
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts) return postSavedError(localizedString("strlocErrorConnection"));
    posts->modifyPost(postToUpload_, postSaved());
}

void MyPostModifierViewController::postSavedSuccess() {
    onMainLater([](MyPostModifierViewController& editor) {
        editor.overlay_.hideHUD();
        // "Done" twice tells nothing: the message says what was done.
        ViewAdditions::alertWithTitle(localizedString("strlocAlertSuccessTitle"),
                                      localizedString(editor.isToModify_ ? "strlocSaveDone" : "strlocPostPublished"));
        // The pop comes last, after the overlay is hidden and the alert is requested, because it
        // takes the editor off the navigation stack.
        if (const auto navigation = editor.navigationController()) navigation->pop(true);
    });
}

// The failing paths of upload, createPost, modifyPost and postSaved all end here, which takes down
// the overlay that uploadingMedias put up. The editor stays pushed, ready for another save.
void MyPostModifierViewController::postSavedError(const std::string& message) {
    onMainLater([message](MyPostModifierViewController& editor) {
        editor.overlay_.hideHUD();
        ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"), message);
    });
}

}  // namespace tandivo
