// Creation in the conversations domain: a private group (with its picture), a one-to-one conversation and a
// post's public discussion, each through the common creation.
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_Posts_NetworkManager.h"

namespace tandivo {
namespace {

using ConversationCompletion = MyTD_Conversations_Manager::ConversationCompletion;

}  // namespace

// The record starts without id, name or members; create adds the creator as member and makes an id
// if there is still none. adminId holds the creator even when withAdmin is "DISABLED".
MyTD_Conversation MyTD_Conversations_Manager::newConversation(const std::string& type, const std::string& withAdmin) {
    MyTD_Conversation conversation;
    conversation.details.conversation_type = type;
    conversation.details.creatorId = loggedUserId().value_or("");
    conversation.details.adminId = conversation.details.creatorId;
    conversation.details.with_admin = withAdmin;
    return conversation;
}

void MyTD_Conversations_Manager::createNewConversationWithName(const std::string& name,
                                                               const std::vector<std::string>& userIds,
                                                               std::optional<platform::Bytes> image,
                                                               std::optional<platform::Bytes> thumbnail,
                                                               ConversationCompletion completion) {
    log("createNewConversationWithName");
    MyTD_Conversation group = newConversation("PRIVATE_GROUP", "ENABLED");
    group.details.name = name;
    createNewConversation(std::move(group), userIds, std::move(image), std::move(thumbnail), std::move(completion));
}

void MyTD_Conversations_Manager::createNewConversation(MyTD_Conversation conversation,
                                                       const std::vector<std::string>& userIds,
                                                       std::optional<platform::Bytes> image,
                                                       std::optional<platform::Bytes> thumbnail,
                                                       ConversationCompletion completion) {
    log("createNewConversation");
    // Picture and thumbnail count only as a pair. An image without its thumbnail is dropped here
    // and the group is made without a picture.
    if (!image || !thumbnail) return createNewConversation(std::move(conversation), userIds, std::move(completion));
    std::string& conversationId = conversation.details.conversationId;
    // The id is needed before the upload because the media id and both file paths are built from
    // it. It is set through the reference, so the record captured below carries it and create
    // keeps it instead of making another.
    if (MyTD_Utils::isStringEmptyOrNull(conversationId)) conversationId = cloud().createConversationID();
    const auto imagePath = MyTD_Media_Manager::getConversation_MediaPath_Image(conversationId);
    const auto thumbnailPath = MyTD_Media_Manager::getConversation_MediaPath_Thumbnail(conversationId);
    MyTandivo::dataManager().uploadSaveNewMedia(
        MyTD_Media_Manager::getConversation_MediaId(conversationId), "IMAGE", std::move(*image),
        std::move(*thumbnail), imagePath, thumbnailPath,
        [conversation, userIds, imagePath, thumbnailPath, completion = std::move(completion)](
            const std::optional<std::string>& imageUrl, const std::optional<std::string>& thumbnailUrl,
            const std::optional<platform::Error>& uploadError) {
            // Made without picture when the upload failed.
            const bool pictured = !uploadError && imageUrl && thumbnailUrl;
            // The captured record is const inside the callback, so the addresses go into a copy.
            MyTD_Conversation made = conversation;
            // Both addresses are set or both are blank. If the image came up but the thumbnail did
            // not, neither is shown, and the files are removed further down.
            made.details.image_url = pictured ? *imageUrl : "";
            made.details.thumbnail_url = pictured ? *thumbnailUrl : "";
            // Calls create directly, not the public overload, because that one turns every failure
            // into no record. The cleanup must know whether the node was written: when only the
            // first message failed, the record comes with an error, the conversation already
            // points at its picture, and the files must stay.
            conversations().create(
                std::move(made), userIds, nlohmann::json::object(),
                [pictured, imagePath, thumbnailPath, completion](const std::optional<MyTD_Conversation>& written,
                                                                 const std::optional<platform::Error>& error) {
                    // Files that no conversation shows: a creation that wrote nothing, or a picture that
                    // came up in part.
                    if (!written || !pictured) {
                        for (const auto& path : {imagePath, thumbnailPath}) {
                            // The removal is not waited for and its result is ignored; the caller
                            // is answered either way.
                            if (path) MyTandivo::networkManager().removeFile(*path, nullptr);
                        }
                    }
                    // The caller gets the record or the error, not both, as from the creation
                    // without a picture.
                    if (completion) completion(error ? std::nullopt : written, error);
                });
        });
}

void MyTD_Conversations_Manager::createOrOpenConversationWithUserId(const std::string& userId,
                                                                    ConversationCompletion completion) {
    log("createOrOpenConversationWithUserId");
    if (auto stored = getConversationWithUser(userId)) {
        if (completion) completion(stored, std::nullopt);
        return;
    }
    {
        // A second call while the first creation runs (a double tap) waits for it instead of making another.
        const std::lock_guard lock(_oneToOneSynch);
        // The first caller creates the entry and brings its size to 1, so it goes on to create; a
        // second brings it to 2 and returns to wait. An empty completion is queued as well,
        // because the size of the list is what marks a creation as running.
        auto& waiting = _oneToOneCreations[userId];
        waiting.push_back(std::move(completion));
        if (waiting.size() > 1) return;
    }
    // Started only after the lock's block has ended: create can answer within the call, for
    // instance when an id is no key, and answerOneToOne then takes the same lock.
    createNewConversation(newConversation("1_V_1", "DISABLED"), {userId},
                          [userId](const std::optional<MyTD_Conversation>& conversation,
                                   const std::optional<platform::Error>& error) {
                              conversations().answerOneToOne(userId, conversation, error);
                          });
}

void MyTD_Conversations_Manager::answerOneToOne(const std::string& userId,
                                                const std::optional<MyTD_Conversation>& conversation,
                                                const std::optional<platform::Error>& error) {
    std::vector<ConversationCompletion> waiting;
    {
        const std::lock_guard lock(_oneToOneSynch);
        // The list is taken and its entry erased in one locked step, then the completions run
        // unlocked, so one of them may ask for the same peer again. An entry left behind would
        // make each later call wait for a creation that has already ended.
        waiting = std::move(_oneToOneCreations[userId]);
        _oneToOneCreations.erase(userId);
    }
    // The callers are answered in the order they came, each with the same result.
    for (const ConversationCompletion& completion : waiting) {
        if (completion) completion(conversation, error);
    }
}

void MyTD_Conversations_Manager::createConversationForPost(const MyTD_Post& post, ConversationCompletion completion) {
    log("createConversationForPost");
    MyTD_Conversation discussion = newConversation("PUBLIC_GROUP", "DISABLED");
    discussion.details.name = post.main.title;
    // Made here and not left to create, because the post's values below must already contain it.
    discussion.details.conversationId = cloud().createConversationID();
    // The post names its discussion and is written in the discussion's own update (a post without id gets
    // one there).
    MyTD_Post discussed = post;
    discussed.details.conversationId = discussion.details.conversationId;
    auto postValues = MyTandivo::networkManager().postsNetworkManager()->getPostCreationValues(discussed);
    // Ends before the session service is asked, so nothing has been written for the post or its
    // discussion.
    if (!postValues.ok()) return answerGeneric(completion);
    // Taken from the copy and not from the post passed in, since a post without an id only
    // received one in the call above.
    discussion.details.postId = discussed.details.postId;
    // The completion is handed on unwrapped, so unlike the other creations this one can answer
    // with a record and an error together. The caller then knows that the post and its discussion
    // exist although the first message failed.
    create(std::move(discussion), {}, std::move(*postValues.value), std::move(completion));
}

void MyTD_Conversations_Manager::createNewConversation(MyTD_Conversation conversation,
                                                       const std::vector<std::string>& userIds,
                                                       ConversationCompletion completion) {
    create(std::move(conversation), userIds, nlohmann::json::object(),
           [completion = std::move(completion)](const std::optional<MyTD_Conversation>& written,
                                                const std::optional<platform::Error>& error) {
               // When the write succeeded but the first message failed, create passes both record
               // and error; only the error goes on to the caller.
               if (completion) completion(error ? std::nullopt : written, error);
           });
}

// Each step starts in the callback of the one before: session id, info node, local record, first
// message, then join and invitations. A failure stops the later steps and does not roll back the
// earlier ones. The callbacks hold copies because they may run after this call has returned.
void MyTD_Conversations_Manager::create(MyTD_Conversation conversation, const std::vector<std::string>& userIds,
                                        nlohmann::json alongside, ConversationCompletion answer) {
    // Traced under the public overloads' name: a group made with createNewConversationWithName
    // logs createNewConversation twice, once for the picture step and once here.
    log("createNewConversation");
    const std::string me = loggedUserId().value_or("");
    // Replaces whatever adminId the given record carried.
    if (conversation.details.with_admin == "ENABLED") conversation.details.adminId = me;
    MyTD_Conversation_User creator;
    creator.userId = me;
    creator.status = "ACTIVE";
    conversation.users.insertUpdateUser(creator);
    std::string& conversationId = conversation.details.conversationId;
    if (MyTD_Utils::isStringEmptyOrNull(conversationId)) conversationId = cloud().createConversationID();
    // Covers ids supplied by a caller as well as those made just above, before the id is used for
    // the session or as a path. The answer comes within the call.
    if (!isValidId(conversationId, "createNewConversation")) return answerGeneric(answer);

    MyTandivo::networkManager().streaming_getSessionForConversation(
        conversationId, conversation.details.conversation_type, me,
        [conversation, userIds, alongside = std::move(alongside), answer = std::move(answer)](
            const std::optional<std::string>& sessionId, const std::optional<platform::Error>& error) {
            // Without its video session a conversation could never go live: nothing is made.
            if (error || !sessionId) return answerGeneric(answer);
            MyTD_Conversation created = conversation;
            // Set before the write so that the info node carries the session id from the start.
            created.details.streamingId = *sessionId;
            cloud().createConversation(created, alongside, [userIds, answer](const std::optional<MyTD_Conversation>& written,
                                                                             const std::optional<platform::Error>& failed) {
                if (failed || !written) return answerGeneric(answer);
                // No last-message time of this phone's clock: one ahead of the cloud's would hold back every
                // message stamped before it, the notice of the creation first.
                MyTD_Conversation stored = *written;
                // Stored before the first message and the join, so that the join's look-up finds
                // the conversation in the table. The summary key is not erased as saveConversation
                // does, since a new conversation has no earlier summary to protect.
                table().insertUpdateConversation(stored.details.conversationId, stored.getDictionary(DATA_FOR_DATABASE));
                messages().initializeMessagesForConversation(
                    stored, [stored, userIds, answer](const std::optional<platform::Error>& notSent) {
                        // By now the conversation exists in the cloud and in the table, so its
                        // record is passed along with the error. The creator is not joined and
                        // nobody is invited.
                        if (notSent) {
                            if (answer) answer(stored, MyTD_Utils::createGenericErrorWithCode(0));
                            return;
                        }
                        const std::string& id = stored.details.conversationId;
                        // The false skips the member entry: the creator went into the info node as
                        // "ACTIVE" already. The conversation's update time serves as the time of
                        // invitation.
                        conversations().joinConversation(id, stored.details.timestamp_update, false, nullptr);
                        // A public group invites nobody, even if user ids were passed in.
                        if (stored.details.conversation_type != "PUBLIC_GROUP") {
                            conversations().inviteUsers(userIds, stored, nullptr);
                        }
                        // Answered while the join and the invitations may still be under way, so a
                        // caller cannot yet count on the creator's row being written.
                        if (answer) answer(stored, std::nullopt);
                    });
            });
        });
}

}  // namespace tandivo
