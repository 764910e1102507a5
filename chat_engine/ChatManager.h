#pragma once
// The chat engine's one entry object per Device: its configuration (tenant, backend address and request
// paths, groups mode, the chat tab's index), the session's signed-in user, the avatar cache, this Device's
// push instance, the profile photos with their paths and addresses, and the conversation maintenance
// writes. Made by configure or configureWithAppId and held by the current Device (getInstance); used from
// the Device's main queue.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat_engine/ChatProfilePhotos.h"
#include "chat_engine/ChatUser.h"
#include "platform/foundation/error.h"
#include "platform/runtime/subscription.h"

namespace platform::cloud {
class DatabaseReference;
}

namespace tandivo::chat {

struct ChatConversation;
struct ChatGroup;
class ChatConversationHandler;
class ChatConversationsHandler;
class ChatContactsSynchronizer;
class ChatGroupsHandler;
class ChatDiskImageCache;
class ChatPresenceHandler;
class ChatConnectionStatusHandler;

class ChatManager {
public:
    // The configuration property list in the application's bundle, and its keys.
    static constexpr const char* kChatInfo = "Chat-Info";
    static constexpr const char* kTenantKey = "tenant";
    static constexpr const char* kGroupsModeKey = "groups-mode";
    static constexpr const char* kTabBarIndexKey = "conversations-tabbar-index";
    static constexpr const char* kBaseURLKey = "base-url";
    static constexpr const char* kArchiveConversationURIKey = "archive-conversation-uri";
    static constexpr const char* kArchiveAndSupportConversationURIKey = "archive-and-support-conversation-uri";
    static constexpr const char* kDeleteProfilePhotoURIKey = "delete-profile-photo-uri";
    static constexpr const char* kProfileImageBaseURLKey = "profile-image-base-url";
    // The property list naming the storage bucket, and its key.
    static constexpr const char* kCloudServiceInfo = "CloudService-Info";
    static constexpr const char* kStorageBucketKey = "STORAGE_BUCKET";

    // A fresh instance becomes the current Device's (the previous one is dropped as it is; a host that
    // started a session calls dispose first, so the session's push instance and presence are cleaned up;
    // the dropped handlers detach their own listeners): defaults, then
    // the keys of "Chat-Info" that are present and of the right type (a missing or unreadable file keeps
    // the defaults; a value of the wrong type keeps its default and is logged). The backend address
    // defaults to where the World's chat backend answers now, "" when none runs.
    static void configure();
    // A fresh instance for the tenant appId with groups mode off and no backend address or request paths;
    // no property list is read. Switches the database's offline persistence off.
    static void configureWithAppId(const std::string& appId);
    // The current Device's instance, or nothing before either configure operation ran.
    static std::shared_ptr<ChatManager> getInstance();
    // The id of the current instance's session user, or nothing.
    static std::optional<std::string> loggedUserId();

    std::string tenant;
    std::string baseURL;
    std::string archiveConversationURI;
    std::string archiveAndCloseSupportConversationURI;
    std::string deleteProfilePhotoURI;
    std::optional<ChatUser> loggedUser;  // the running session's user
    bool groupsMode = true;
    int64_t tabBarIndex = 0;  // negative: the host has no chat tab
    // Avatars and group photos; made with the instance.
    std::shared_ptr<ChatDiskImageCache> imageCache;

    // ---- session ----
    // Stops any running session, then runs one for user: the user's three stores opened, the connection
    // status followed, and the authentication state listened to. The first call of the listener with a
    // signed-in user starts presence, the contacts synchroniser (every such call starts a pass) and, in
    // groups mode, the groups handler; a call without one removes the listener and stops nothing.
    void startWithUser(const ChatUser& user);
    // Stops the running session: push instance removed, every handler disposed, presence offline,
    // loggedUser cleared. The stores stay on the last user's files. Safe when nothing runs.
    void dispose();
    std::shared_ptr<ChatPresenceHandler> presenceHandler;
    std::shared_ptr<ChatConnectionStatusHandler> connectionStatusHandler;
    // Held while the authentication-state listener is registered; dropping it removes the listener.
    platform::Subscription authStateDidChangeListenerHandle;

    // ---- handlers of the session ----
    // The conversation lists: made, restored and connected on the first call, the same handler afterwards.
    std::shared_ptr<ChatConversationsHandler> getAndStartConversationsHandler();
    // The cached handler of the conversation, or a new one (cached, its newest messages restored, not
    // connected). A direct conversation is keyed by the other user's id and a group's by the group id, in
    // one key space.
    std::shared_ptr<ChatConversationHandler> getConversationHandlerForRecipient(const ChatUser& recipient);
    std::shared_ptr<ChatConversationHandler> getConversationHandlerForGroup(const ChatGroup& group);
    // Caches the handler under its conversation id, replacing any other.
    void addConversationHandler(std::shared_ptr<ChatConversationHandler> handler);
    // Drops the cached handler without disposing it.
    void removeConversationHandler(const std::string& key);
    std::shared_ptr<ChatConversationsHandler> conversationsHandler;
    // The conversation handlers of the session, by conversation id; kept until the session stops.
    std::map<std::string, std::shared_ptr<ChatConversationHandler>> handlers;

    // ---- groups (see ChatGroupsHandler) ----
    using GroupCompletion = std::function<void(const ChatGroup& group, const platform::OptionalError& error)>;
    using WriteCompletion = std::function<void(const platform::OptionalError& error)>;
    // Makes the session's groups handler (not restored, not connected) and keeps it as groupsHandler.
    std::shared_ptr<ChatGroupsHandler> createGroupsHandlerForUser(const ChatUser& user);
    std::shared_ptr<ChatGroupsHandler> groupsHandler;
    // The key of a new child of the user's groups node; nothing is written.
    std::string newGroupId() const;
    // Writes the whole main group node, then holds and stores the group: completion on the groups store's
    // queue. A refused write stores a failed-creation conversation row (status 0), reloads the
    // conversation lists and answers on the main queue. The group's and members' ids must each be one
    // database key, else the creation fails without a write.
    void createGroup(const ChatGroup& group, GroupCompletion completion) const;
    // The cloud write alone: (groupId, nothing) or (nothing, error), on the main queue.
    void createCloudGroup(const ChatGroup& group,
                          std::function<void(const std::optional<std::string>& groupId, const platform::OptionalError& error)>
                              completion) const;
    // Member changes write the main group node, the rename the user's own copy (the backend spreads the
    // owner's). Only the owner may: anyone else gets PermissionDenied with nothing written.
    void addMember(const std::string& memberId, const ChatGroup& group, WriteCompletion completion) const;
    void removeMember(const std::string& memberId, const ChatGroup& group, WriteCompletion completion) const;
    void updateGroupName(const std::string& name, const ChatGroup& group, WriteCompletion completion) const;
    // The held groups, nothing without a groups handler.
    const std::map<std::string, ChatGroup>* allGroups() const;
    std::optional<ChatGroup> groupById(const std::string& groupId) const;
    // Reads the user's copy of the group once and holds and stores it; (nothing, true) when it is missing.
    void loadGroup(const std::string& groupId, std::function<void(const std::optional<ChatGroup>&, bool error)> completion) const;

    // ---- contacts ----
    // Makes the session's contacts synchroniser (not started) and keeps it as contactsSynchronizer.
    void createContactsSynchronizerForUser(const ChatUser& user);
    std::shared_ptr<ChatContactsSynchronizer> contactsSynchronizer;
    // The stored contact (or nothing), answered on the main queue.
    void getContactLocalDB(const std::string& contactId, std::function<void(std::optional<ChatUser>)> completion) const;
    // Every value of the contact's cloud node that makes a contact, for as long as the session runs. An id
    // that is not one database key attaches nothing (logged).
    void getUserInfoRemote(const std::string& userId, std::function<void(const ChatUser&)> completion) const;
    // Updates the contact's cloud node with its write form and the time now; completion (when given) gets
    // the error, nothing on success. An id that is not one database key is refused with nothing written.
    void createContactFor(const ChatUser& contact, std::function<void(const platform::OptionalError&)> completion) const;

    // ---- push instance (see ChatPushInstance) ----
    // The Device's push client makes and keeps its own device token, so there is nothing to hand over.
    void registerForNotifications() const;
    void removeInstanceId() const;

    // ---- conversation maintenance ----
    // Writes {"is_new": isNew} into the conversation node at ref; no completion.
    void updateConversationIsNew(const platform::cloud::DatabaseReference& ref, bool isNew) const;
    // Deletes the conversation and its messages from the message store, then its cloud node (only logged).
    void removeConversation(const ChatConversation& conversation) const;
    // The message store's rows of the conversation and of its messages.
    void removeConversationFromDB(const std::string& conversationId) const;

    // ---- profile photos (a profile id is a user id or a group id; see ChatProfilePhotos) ----
    void uploadProfileImage(const platform::media::Image& image, const std::string& profileId,
                            ChatProfilePhotos::UploadCompletion completion,
                            ChatProfilePhotos::Progress progressCallback) const;
    void deleteProfileImage(const std::string& profileId, ChatProfilePhotos::Completion completion) const;
    // "profiles/<id>/<fileName>", the storage object; nothing when id or fileName is not one plain path
    // component.
    static std::optional<std::string> filePathOfProfile(const std::string& profileId, const std::string& fileName);
    static std::optional<std::string> profileImagePathOf(const std::string& profileId);
    // "<base>/profiles%2F<id>", where <base> is "profile-image-base-url" of "Chat-Info" formatted with the
    // storage bucket; nothing when either is missing (both files are read on every call).
    static std::optional<std::string> profileBaseURL(const std::string& profileId);
    // "<profileBaseURL>%2F<fileName>?alt=media".
    static std::optional<std::string> fileURLOfProfile(const std::string& profileId, const std::string& fileName);
    static std::optional<std::string> profileImageURLOf(const std::string& profileId);
    static std::optional<std::string> profileThumbImageURLOf(const std::string& profileId);

private:
    static void install(std::shared_ptr<ChatManager> instance);
    void authStateChanged(bool signedIn);
};

}  // namespace tandivo::chat
