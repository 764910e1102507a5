#include "chat_engine/ChatManager.h"

#include <mutex>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatConversationHandler.h"
#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatGroupsDB.h"
#include "chat_engine/ChatGroupsHandler.h"
#include "chat_engine/ChatPresenceHandler.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatPushInstance.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_bundle.h"
#include "platform/net/percent_escape.h"
#include "platform/runtime/device.h"
#include "platform/runtime/service_names.h"
#include "platform/runtime/world.h"

namespace tandivo::chat {
namespace {

constexpr const char* kPhotoFile = "photo.jpg";
constexpr const char* kThumbPhotoFile = "thumb_photo.jpg";

// The Device's engine instance; configure replaces it as a whole.
struct ChatManagerInstance {
    std::mutex mutex;
    std::shared_ptr<ChatManager> instance;
};

ChatManagerInstance& slot() { return platform::Device::current().shared<ChatManagerInstance>(); }

void logWrongType(const char* key, const char* type) {
    platform::systemLog(platform::format("Chat-Info: \"%@\" is not a %@; keeping its default", {key, type}));
}

void applyText(const platform::PropertyList& info, const char* key, std::string& field) {
    if (!info.contains(key)) return;
    if (auto value = info.string(key)) field = *value;
    else logWrongType(key, "string");
}

void applyChatInfo(const platform::PropertyList& info, ChatManager& manager) {
    applyText(info, ChatManager::kTenantKey, manager.tenant);
    if (info.contains(ChatManager::kGroupsModeKey)) {
        if (auto value = info.boolean(ChatManager::kGroupsModeKey)) manager.groupsMode = *value;
        else logWrongType(ChatManager::kGroupsModeKey, "boolean");
    }
    if (info.contains(ChatManager::kTabBarIndexKey)) {
        if (auto value = info.integer(ChatManager::kTabBarIndexKey)) manager.tabBarIndex = *value;
        else logWrongType(ChatManager::kTabBarIndexKey, "integer");
    }
    applyText(info, ChatManager::kBaseURLKey, manager.baseURL);
    applyText(info, ChatManager::kArchiveConversationURIKey, manager.archiveConversationURI);
    applyText(info, ChatManager::kArchiveAndSupportConversationURIKey, manager.archiveAndCloseSupportConversationURI);
    applyText(info, ChatManager::kDeleteProfilePhotoURIKey, manager.deleteProfilePhotoURI);
}

// A text value of a bundle property list, nothing when the file or the value is missing or empty.
std::optional<std::string> bundleText(const char* list, const char* key) {
    auto info = platform::MainBundle::current().propertyList(list);
    if (!info.ok()) return std::nullopt;
    auto value = info.value->string(key);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

void ChatManager::install(std::shared_ptr<ChatManager> instance) {
    instance->imageCache = std::make_shared<ChatDiskImageCache>();
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    current.instance = std::move(instance);
}

void ChatManager::configure() {
    auto manager = std::make_shared<ChatManager>();
    manager->tenant = "chat";
    manager->groupsMode = true;
    manager->tabBarIndex = 0;
    manager->baseURL = platform::Device::current().world().serviceAddress(platform::kChatBackendService);
    manager->archiveConversationURI = "/api/%@/conversations/%@";
    manager->archiveAndCloseSupportConversationURI = "/supportapi/%@/groups/%@";
    manager->deleteProfilePhotoURI = "";
    auto info = platform::MainBundle::current().propertyList(kChatInfo);
    if (info.ok()) {
        applyChatInfo(*info.value, *manager);
    } else if (info.error->code != static_cast<int64_t>(platform::PropertyListError::NotFound)) {
        platform::systemLog("Chat-Info unreadable, keeping the defaults: " + info.error->description);
    }
    manager->loggedUser.reset();
    install(std::move(manager));
}

void ChatManager::configureWithAppId(const std::string& appId) {
    auto manager = std::make_shared<ChatManager>();
    auto refused = platform::cloud::Database::of(platform::Device::current()).setPersistenceEnabled(false);
    if (refused) platform::systemLog("Offline persistence stays as it is: " + refused->description);
    manager->tenant = appId;
    manager->loggedUser.reset();
    manager->groupsMode = false;
    install(std::move(manager));
}

std::shared_ptr<ChatManager> ChatManager::getInstance() {
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    return current.instance;
}

std::optional<std::string> ChatManager::loggedUserId() {
    auto instance = getInstance();
    return instance && instance->loggedUser ? instance->loggedUser->userId : std::nullopt;
}

void ChatManager::startWithUser(const ChatUser& user) {
    platform::assertMainQueue("ChatManager::startWithUser");
    dispose();
    loggedUser = user;
    const std::string userId = user.userId.value_or("");
    ChatDB::getSharedInstance().createDBWithName(userId);
    ChatContactsDB::getSharedInstance().createDBWithName(userId);
    ChatGroupsDB::getSharedInstance().createDBWithName(userId);
    if (!connectionStatusHandler) {
        platform::systemLog("ConnectionStatusHandler not found. Creating & initializing a new one.");
        connectionStatusHandler = std::make_shared<ChatConnectionStatusHandler>();
        chatTrace("Connecting connectionStatusHandler to the database.");
        connectionStatusHandler->connect();
    }
    if (!authStateDidChangeListenerHandle.active()) {
        // The listener lives no longer than its subscription, which this instance holds.
        authStateDidChangeListenerHandle = platform::Device::current().shared<platform::cloud::AuthClient>().addStateListener(
            [this](const std::optional<platform::cloud::AuthUser>& signedIn) { authStateChanged(signedIn.has_value()); });
    }
}

void ChatManager::authStateChanged(bool signedIn) {
    if (!signedIn) {
        chatTrace("Signed out.");
        authStateDidChangeListenerHandle.reset();
        return;
    }
    chatTrace("Signed in.");
    const ChatUser user = loggedUser.value_or(ChatUser{});
    if (!presenceHandler) {
        presenceHandler = std::make_shared<ChatPresenceHandler>(tenant, user);
        chatTrace("Presence handler ok.");
        presenceHandler->setupMyPresence();
    }
    if (!contactsSynchronizer) createContactsSynchronizerForUser(user);
    contactsSynchronizer->startSynchro();
    if (groupsMode && !groupsHandler) {
        createGroupsHandlerForUser(user);
        groupsHandler->restoreGroupsFromDB();
        groupsHandler->connect();
    }
}

void ChatManager::dispose() {
    platform::assertMainQueue("ChatManager::dispose");
    chatTrace("ChatManager.dispose()");
    removeInstanceId();
    if (conversationsHandler) conversationsHandler->dispose();
    conversationsHandler.reset();
    for (auto& [id, handler] : handlers) handler->dispose();
    handlers.clear();
    if (authStateDidChangeListenerHandle.active()) {
        chatTrace("disposing self.authStateDidChangeListenerHandle...");
        authStateDidChangeListenerHandle.reset();
    }
    if (presenceHandler) presenceHandler->goOffline();
    presenceHandler.reset();
    if (connectionStatusHandler) connectionStatusHandler->dispose();
    connectionStatusHandler.reset();
    if (groupsHandler) groupsHandler->dispose();
    groupsHandler.reset();
    if (contactsSynchronizer) contactsSynchronizer->dispose();
    contactsSynchronizer.reset();
    loggedUser.reset();
}

std::shared_ptr<ChatConversationsHandler> ChatManager::getAndStartConversationsHandler() {
    if (!conversationsHandler) {
        conversationsHandler = std::make_shared<ChatConversationsHandler>(tenant, loggedUser.value_or(ChatUser{}));
        conversationsHandler->restoreConversationsFromDB();
        conversationsHandler->connect();
    }
    return conversationsHandler;
}

std::shared_ptr<ChatConversationHandler> ChatManager::getConversationHandlerForRecipient(const ChatUser& recipient) {
    const std::string id = recipient.userId.value_or("");
    if (auto found = handlers.find(id); found != handlers.end()) return found->second;
    chatTrace(platform::format(
        "Conversation Handler not found. Creating & initializing a new one with recipient-id %@", {id}));
    auto handler = ChatConversationHandler::initWithRecipient(id, recipient.fullname());
    addConversationHandler(handler);
    handler->restoreMessagesFromDB();
    chatTrace(platform::format("Restored messages (recipient: %@) count: %@", {id, handler->messages().size()}));
    return handler;
}

std::shared_ptr<ChatConversationHandler> ChatManager::getConversationHandlerForGroup(const ChatGroup& group) {
    const std::string id = group.groupId.value_or("");
    if (auto found = handlers.find(id); found != handlers.end()) return found->second;
    auto handler = ChatConversationHandler::initWithGroupId(id, group.name.value_or(""));
    addConversationHandler(handler);
    handler->restoreMessagesFromDB();
    chatTrace(platform::format("Restored messages (group: %@) count: %@", {id, handler->messages().size()}));
    return handler;
}

void ChatManager::addConversationHandler(std::shared_ptr<ChatConversationHandler> handler) {
    if (!handler) return;
    const std::string id = handler->conversationId();
    handlers[id] = std::move(handler);
}

void ChatManager::removeConversationHandler(const std::string& key) {
    chatTrace(platform::format("Removing conversation handler with key: %@", {key}));
    handlers.erase(key);
}

void ChatManager::updateConversationIsNew(const platform::cloud::DatabaseReference& ref, bool isNew) const {
    ref.updateChildValues({{"is_new", isNew}});
}

void ChatManager::removeConversation(const ChatConversation& conversation) const {
    chatTrace("Removing conversation from local DB...");
    removeConversationFromDB(conversation.conversationId.value_or(""));
    auto ref = conversation.ref();
    if (!ref) {
        platform::systemLog("Conversation without id or user: no cloud node to remove");
        return;
    }
    chatTrace(platform::format("Removing conversation with ref %@...", {ref->url()}));
    ref->removeValue([](const platform::OptionalError& error, const platform::cloud::DatabaseReference& removed) {
        platform::systemLog(platform::format("Conversation %@ removed from the cloud with error: %@",
                                             {removed.url(), error ? error->text() : std::string("(null)")}));
    });
}

void ChatManager::removeConversationFromDB(const std::string& conversationId) const {
    ChatDB& store = ChatDB::getSharedInstance();
    store.removeConversation(conversationId);
    store.removeAllMessagesForConversation(conversationId);
}

namespace {

// Runs fn on the current Device's next main-queue turn, so no completion runs inside its own call.
void later(std::function<void()> fn) { platform::Device::current().mainQueue().async(std::move(fn)); }

std::string mainGroupMemberPath(const std::string& groupId, const std::string& memberId) {
    return platform::format("%@/%@/%@", {ChatUtil::mainGroupsPath(), groupId, ChatGroup::memberPath(memberId)});
}

}  // namespace

std::shared_ptr<ChatGroupsHandler> ChatManager::createGroupsHandlerForUser(const ChatUser& user) {
    groupsHandler = std::make_shared<ChatGroupsHandler>(tenant, user);
    return groupsHandler;
}

std::string ChatManager::newGroupId() const {
    return platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::groupsPath())
        .childByAutoId()
        .key()
        .value_or("");
}

void ChatManager::createGroup(const ChatGroup& group, GroupCompletion completion) const {
    const std::string me = loggedUser ? loggedUser->userId.value_or("") : "";
    createCloudGroup(group, [group, me, completion](const std::optional<std::string>&, const platform::OptionalError& error) {
        auto manager = getInstance();
        if (error) {
            ChatConversation failed;
            failed.conversationId = group.groupId;
            failed.key = group.groupId;
            failed.user = me;
            failed.recipientFullname = group.name;
            failed.channel_type = ChatMessage::kChannelGroup;
            failed.last_message_text = platform::format("Errore nella crazione del gruppo \"%@\". Tocca per riprovare.",
                                                        {group.name.value_or("")});
            failed.date = platform::Device::current().nowMs();
            failed.status = 0;
            const bool stored = ChatDB::getSharedInstance().insertOrUpdateConversation(failed);
            platform::systemLog(platform::format(">>>>> -Group Failed- Conversation insertOrUpdate operation is %d", {stored ? 1 : 0}));
            if (manager && manager->conversationsHandler) manager->conversationsHandler->restoreConversationsFromDB();
            if (completion) completion(group, error);
            return;
        }
        chatTrace(platform::format("Group created with ID: %@", {group.groupId.value_or("")}));
        if (!manager || !manager->groupsHandler) {
            if (completion) completion(group, std::nullopt);
            return;
        }
        manager->groupsHandler->insertOrUpdateGroup(group, [group, completion] {
            chatTrace(platform::format("DB.Group id: %@", {group.groupId.value_or("")}));
            if (completion) completion(group, std::nullopt);
        });
    });
}

void ChatManager::createCloudGroup(
    const ChatGroup& group,
    std::function<void(const std::optional<std::string>& groupId, const platform::OptionalError& error)> completion) const {
    const std::string id = group.groupId.value_or("");
    chatTrace(platform::format("Creating cloud group with ID: %@", {id}));
    // Member ids become keys of the node: each must be one key as it is (a changed id is another user).
    platform::OptionalError refused = platform::cloud::validateKey(id);
    for (const auto& [member, flag] : group.members) {
        if (!refused) refused = platform::cloud::validateKey(member);
    }
    const std::string name = group.name.value_or("");
    const auto report = [id, name, completion](const platform::OptionalError& error) {
        if (error) {
            platform::systemLog(platform::format("Command: \"Create Group %@ in the cloud\" failed with error: %@", {name, error->text()}));
            completion(std::nullopt, error);
        } else {
            chatTrace(platform::format("Command: \"Create Group %@ in the cloud\" was successfull.", {name}));
            completion(id, std::nullopt);
        }
    };
    if (refused) {
        later([report, refused] { report(refused); });
        return;
    }
    platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::mainGroupsPath())
        .child(id)
        .setValue(group.asDictionary(), [report](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
            report(error);
        });
    chatTrace("Saving group to the cloud...");
}

namespace {

// Why the signed-in user may not change group (or add or remove memberId), or nothing. The held copy's
// owner decides when there is one: the caller's record may be stale or made up.
platform::OptionalError refusedChange(const ChatManager& manager, const ChatGroup& group, const std::string* memberId) {
    const std::string id = group.groupId.value_or("");
    if (auto refused = platform::cloud::validateKey(id)) return refused;
    if (memberId) {
        if (auto refused = platform::cloud::validateKey(*memberId)) return refused;
    }
    const auto held = manager.groupById(id);
    if (!(held ? *held : group).imAdmin()) {
        return chatError("Only the group's owner may change it", ChatErrorCode::PermissionDenied);
    }
    return std::nullopt;
}

}  // namespace

void ChatManager::addMember(const std::string& memberId, const ChatGroup& group, WriteCompletion completion) const {
    chatTrace(platform::format("Adding member %@ to group %@...", {memberId, group.groupId.value_or("")}));
    if (auto refused = refusedChange(*this, group, &memberId)) {
        later([completion, refused] { completion(refused); });
        return;
    }
    platform::cloud::Database::of(platform::Device::current())
        .reference()
        .updateChildValues({{mainGroupMemberPath(*group.groupId, memberId), 1}},
                           [completion](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
                               completion(error);
                           });
}

void ChatManager::removeMember(const std::string& memberId, const ChatGroup& group, WriteCompletion completion) const {
    if (auto refused = refusedChange(*this, group, &memberId)) {
        later([completion, refused] { completion(refused); });
        return;
    }
    platform::cloud::Database::of(platform::Device::current())
        .reference(mainGroupMemberPath(*group.groupId, memberId))
        .removeValue([completion](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
            completion(error);
        });
}

void ChatManager::updateGroupName(const std::string& name, const ChatGroup& group, WriteCompletion completion) const {
    chatTrace(platform::format("Updating group name %@ for group %@/%@...",
                                         {name, group.name.value_or(""), group.groupId.value_or("")}));
    if (auto refused = refusedChange(*this, group, nullptr)) {
        later([completion, refused] { completion(refused); });
        return;
    }
    group.reference().updateChildValues(
        {{"name", name}}, [completion](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
            completion(error);
        });
}

const std::map<std::string, ChatGroup>* ChatManager::allGroups() const {
    return groupsHandler ? &groupsHandler->groups() : nullptr;
}

std::optional<ChatGroup> ChatManager::groupById(const std::string& groupId) const {
    return groupsHandler ? groupsHandler->groupById(groupId) : std::nullopt;
}

void ChatManager::loadGroup(const std::string& groupId,
                            std::function<void(const std::optional<ChatGroup>&, bool error)> completion) const {
    if (platform::cloud::validateKey(groupId)) {
        later([completion] { completion(std::nullopt, true); });
        return;
    }
    const std::string path = platform::format("%@/%@", {ChatUtil::groupsPath(), groupId});
    chatTrace(platform::format("Load Group on path: %@", {path}));
    platform::cloud::Database::of(platform::Device::current())
        .reference(path)
        .observeSingle(
            platform::cloud::DatabaseEventType::Value,
            [completion](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
                auto manager = getInstance();
                if (!snapshot.exists() || !snapshot.value().is_object() || !manager || !manager->groupsHandler) {
                    platform::systemLog("Errore gruppo: !snapshot || !snapshot.exists");
                    completion(std::nullopt, true);
                    return;
                }
                const auto group = ChatGroup::groupFromSnapshotFactory(snapshot);
                manager->groupsHandler->insertOrUpdateGroup(group, [group, completion] { completion(group, false); });
            },
            [](const platform::Error& error) { platform::systemLog(error.description); });
}

void ChatManager::createContactsSynchronizerForUser(const ChatUser& user) {
    contactsSynchronizer = std::make_shared<ChatContactsSynchronizer>(tenant, user);
}

void ChatManager::getContactLocalDB(const std::string& contactId,
                                    std::function<void(std::optional<ChatUser>)> completion) const {
    ChatContactsDB::getSharedInstance().getContactByIdSyncronized(
        contactId, [completion = std::move(completion)](std::optional<ChatUser> contact) {
            // The store's tasks run with the Device that queued them current.
            platform::Device::current().mainQueue().async([completion, contact = std::move(contact)] { completion(contact); });
        });
}

void ChatManager::getUserInfoRemote(const std::string& userId, std::function<void(const ChatUser&)> completion) const {
    chatTrace("Get remote contact.");
    if (auto refused = platform::cloud::validateKey(userId)) {
        platform::systemLog(platform::format("No remote contact for that id: %@", {refused->text()}));
        return;
    }
    platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::contactPathOfUser(userId))
        .observe(
            platform::cloud::DatabaseEventType::Value,
            [completion = std::move(completion)](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
                auto contact = ChatContactsSynchronizer::contactFromSnapshotFactory(snapshot);
                if (!contact) return;
                chatTrace(platform::format("CLOUD CONTACT, id: %@ firstname: %@ fullname: %@",
                                                     {contact->userId.value_or(""), contact->firstname, contact->fullname()}));
                completion(*contact);
            },
            [](const platform::Error& error) { platform::systemLog(error.description); });
}

void ChatManager::createContactFor(const ChatUser& contact,
                                   std::function<void(const platform::OptionalError&)> completion) const {
    const std::string id = contact.userId.value_or("");
    const std::string fullname = contact.fullname();
    const auto report = [id, fullname, completion](const platform::OptionalError& error) {
        if (error) {
            platform::systemLog(platform::format("Command: \"Create Contact %@/%@ in the cloud\" failed with error: %@",
                                                 {id, fullname, error->text()}));
        } else {
            chatTrace(platform::format("Command: \"Create Contact %@/%@ in the cloud\" was successfull.", {id, fullname}));
        }
        if (completion) completion(error);
    };
    if (auto refused = platform::cloud::validateKey(id)) {
        report(refused);
        return;
    }
    auto values = contact.asDictionary();
    // Every phone's contacts listener starts from the newest contact it stored, so the time is the cloud's: a
    // phone's own behind it would fall before those starts, and one ahead of it the rules refuse.
    values["timestamp"] = {{".sv", "timestamp"}};
    chatTrace("Saving contact to the cloud...");
    platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::contactPathOfUser(id))
        .updateChildValues(values, [report](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
            platform::systemLog(platform::format("contact setValue callback. %@", {error ? error->text() : std::string("(null)")}));
            report(error);
        });
}

void ChatManager::registerForNotifications() const { ChatPushInstance::registerInstance(); }

void ChatManager::removeInstanceId() const { ChatPushInstance::removeInstance(); }

void ChatManager::uploadProfileImage(const platform::media::Image& image, const std::string& profileId,
                                     ChatProfilePhotos::UploadCompletion completion,
                                     ChatProfilePhotos::Progress progressCallback) const {
    ChatProfilePhotos::upload(image, profileId, std::move(completion), std::move(progressCallback));
}

void ChatManager::deleteProfileImage(const std::string& profileId, ChatProfilePhotos::Completion completion) const {
    ChatProfilePhotos::remove(profileId, std::move(completion));
}

std::optional<std::string> ChatManager::filePathOfProfile(const std::string& profileId, const std::string& fileName) {
    if (!platform::isPlainPathComponent(profileId) || !platform::isPlainPathComponent(fileName)) return std::nullopt;
    return platform::format("profiles/%@/%@", {profileId, fileName});
}

std::optional<std::string> ChatManager::profileImagePathOf(const std::string& profileId) {
    return filePathOfProfile(profileId, kPhotoFile);
}

std::optional<std::string> ChatManager::profileBaseURL(const std::string& profileId) {
    const auto base = bundleText(kChatInfo, kProfileImageBaseURLKey);
    const auto bucket = bundleText(kCloudServiceInfo, kStorageBucketKey);
    if (!base || !bucket) return std::nullopt;
    const std::string bucketAddress = platform::format(*base, {*bucket});
    return platform::format("%@/profiles%%2F%@", {bucketAddress, platform::percentEscape(profileId)});
}

std::optional<std::string> ChatManager::fileURLOfProfile(const std::string& profileId, const std::string& fileName) {
    auto base = profileBaseURL(profileId);
    if (!base) return std::nullopt;
    return platform::format("%@%%2F%@?alt=media", {*base, platform::percentEscape(fileName)});
}

std::optional<std::string> ChatManager::profileImageURLOf(const std::string& profileId) {
    return fileURLOfProfile(profileId, kPhotoFile);
}

std::optional<std::string> ChatManager::profileThumbImageURLOf(const std::string& profileId) {
    return fileURLOfProfile(profileId, kThumbPhotoFile);
}

}  // namespace tandivo::chat
