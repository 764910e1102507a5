#include "chat_engine/ChatGroupsHandler.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatGroupsDB.h"
#include "chat_engine/ChatGroupsSubscriber.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
ChatGroupsHandler::ChatGroupsHandler(std::string tenant, ChatUser user)
    : tenant_(std::move(tenant)), loggeduser_(std::move(user)), me_(loggeduser_.userId.value_or("")) {}

void ChatGroupsHandler::restoreGroupsFromDB() {
    for (auto& group : ChatGroupsDB::getSharedInstance().getAllGroupsForUser(me_)) {
        const std::string id = group.groupId.value_or("");
        groups_[id] = std::move(group);
    }
}

platform::cloud::DatabaseReference ChatGroupsHandler::groupsRef() const {
    return platform::cloud::Database::of(platform::Device::current()).reference(ChatUtil::groupsPath());
}

void ChatGroupsHandler::connect() {
    // Empty keys vanish from a path: without one key for the user the node would be another one.
    if (auto refused = platform::cloud::validateKey(me_)) {
        platform::systemLog(platform::format("Not listening to the groups: %@", {refused->text()}));
        return;
    }
    if (groups_ref_handle_added_ != 0) return;
    const auto ref = groupsRef();
    const auto listener = [weak = weak_from_this()](const char* label) {
        return [weak, label](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
            if (auto self = weak.lock()) self->groupArrived(snapshot, label);
        };
    };
    const auto cancelled = [](const platform::Error& error) { platform::systemLog(error.description); };
    groups_ref_handle_added_ =
        ref.observe(platform::cloud::DatabaseEventType::ChildAdded, listener("NEW GROUP SNAPSHOT: %@"), cancelled);
    groups_ref_handle_changed_ =
        ref.observe(platform::cloud::DatabaseEventType::ChildChanged, listener("UPDATED GROUP SNAPSHOT: %@"), cancelled);
}

void ChatGroupsHandler::groupArrived(const platform::cloud::DataSnapshot& snapshot, const char* label) {
    chatTrace(platform::format(label, {jsonText(snapshot.value())}));
    // A node that is no map makes no group.
    if (!snapshot.value().is_object()) return;
    insertOrUpdateGroup(ChatGroup::groupFromSnapshotFactory(snapshot), nullptr);
}

void ChatGroupsHandler::dispose() {
    if (groups_ref_handle_added_ != 0) groupsRef().removeAllObservers();
    groups_ref_handle_added_ = groups_ref_handle_changed_ = 0;
}

void ChatGroupsHandler::insertOrUpdateGroup(ChatGroup group, std::function<void()> done) {
    chatTrace(platform::format("INSERTING OR UPDATING GROUP WITH NAME: %@", {group.name.value_or("")}));
    if (!group.groupId || group.groupId->empty()) {
        platform::systemLog("ERROR: CAN'T INSERT A GROUP WITH NIL ID");
        return;
    }
    group.user = me_;
    insertInMemory(group);
    ChatGroupsDB::getSharedInstance().insertOrUpdateGroupSyncronized(
        group, [weak = weak_from_this(), group, done = std::move(done)] {
            if (auto self = weak.lock()) {
                chatTrace(platform::format("ChatConversationHandler: This group was added or changed: %@. Notifying to subscribers...",
                                     {group.name.value_or("")}));
                self->notifySubscribers(group);
            }
            if (done) done();
        });
}

void ChatGroupsHandler::insertInMemory(const ChatGroup& group) {
    if (!group.groupId) {
        platform::systemLog("ERROR: CAN'T INSERT A GROUP WITH NIL ID");
        return;
    }
    groups_[*group.groupId] = group;
}

std::optional<ChatGroup> ChatGroupsHandler::groupById(const std::string& groupId) const {
    auto found = groups_.find(groupId);
    if (found == groups_.end()) return std::nullopt;
    return found->second;
}

void ChatGroupsHandler::addSubscriber(std::shared_ptr<ChatGroupsSubscriber> subscriber) {
    std::lock_guard guard(subscribersMutex_);
    subscribers_.push_back(std::move(subscriber));
}

void ChatGroupsHandler::removeSubscriber(const std::shared_ptr<ChatGroupsSubscriber>& subscriber) {
    std::lock_guard guard(subscribersMutex_);
    std::erase(subscribers_, subscriber);
}

void ChatGroupsHandler::notifySubscribers(const ChatGroup& group) {
    std::vector<std::shared_ptr<ChatGroupsSubscriber>> subscribers;
    {
        std::lock_guard guard(subscribersMutex_);
        subscribers = subscribers_;
    }
    for (const auto& subscriber : subscribers) subscriber->groupAddedOrChanged(group);
}

void ChatGroupsHandler::printAllGroupsInMemory() const {
    for (const auto& [id, group] : groups_) {
        chatTrace(platform::format("group id: %@, name: %@, members: %@",
                             {id, group.name.value_or(""), ChatGroup::membersDictionary2String(group.members)}));
    }
}

}  // namespace tandivo::chat
