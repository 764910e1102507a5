/*
 * Shows the signed-in user as online through a cloud entry tied to the connection, and reports
 * other users' state to screens. setupMyPresence watches the connection flag, and each true value
 * runs publish, which writes the entry and registers what the server does when the link drops.
 * goOffline takes this back by hand. The two methods for watching a user both go through follow,
 * which keeps each reference with its observer handle so that removeFollowing, goOffline or the
 * destructor can detach it.
 */
#include "chat_engine/ChatPresenceHandler.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

using platform::cloud::DataSnapshot;
using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;

// The server replaces this placeholder with its own time, so last-online times do not depend on
// the Device's clock.
const nlohmann::json kServerTimestamp = {{".sv", "timestamp"}};

// The tenant is read from the current engine at each call. Tenant "t1", user "u1" and node
// "connections" give "apps/t1/presence/u1/connections".
std::string presencePath(const std::string& userId, const char* node) {
    const auto manager = ChatManager::getInstance();
    return platform::format("apps/%@/presence/%@/%@", {manager ? manager->tenant : std::string(), userId, node});
}

}  // namespace

ChatPresenceHandler::ChatPresenceHandler(std::string tenant, ChatUser user)
    : tenant_(std::move(tenant)), loggeduser_(std::move(user)) {}

// The connection callback captures this, so it must be detached before the object goes. The
// presence entry itself is left in the cloud; removing it at once takes goOffline.
ChatPresenceHandler::~ChatPresenceHandler() {
    if (connectedRef_ && connectionsRefHandle_ != 0) connectedRef_->removeObserver(connectionsRefHandle_);
    removeAllFollowings();
}

DatabaseReference ChatPresenceHandler::onlineRefForUser(const std::string& userId) {
    return ChatUtil::referenceAt(presencePath(userId, "connections"));
}

DatabaseReference ChatPresenceHandler::lastOnlineRefForUser(const std::string& userId) {
    return ChatUtil::referenceAt(presencePath(userId, "lastOnline"));
}

void ChatPresenceHandler::setupMyPresence() {
    platform::assertMainQueue("ChatPresenceHandler::setupMyPresence");
    connectedRef_ = ChatUtil::referenceAt(".info/connected");
    // A second call replaces the earlier listener; otherwise both would publish on every
    // connection.
    if (connectionsRefHandle_ != 0) connectedRef_->removeObserver(connectionsRefHandle_);
    connectionsRefHandle_ = connectedRef_->observe(
        DatabaseEventType::Value, [this](const DataSnapshot& snapshot, const std::optional<std::string>&) {
            const auto value = snapshot.value();
            // The type is checked first because get<bool> throws on any other JSON type. A false
            // value needs no work here, as the on-disconnect writes cover the drop.
            if (value.is_boolean() && value.get<bool>()) publish();
        });
}

// The server removed the entry and spent both on-disconnect writes when the link dropped, so every
// "connected" writes the entry again under the kept key and registers them again; otherwise the user
// would show offline for good after the first cut.
void ChatPresenceHandler::publish() {
    const auto connections = onlineRefForUser(loggeduser_.userId.value_or(""));
    // The first connection creates the key and later ones reuse it, so a Device that reconnects
    // three times still has one entry, not four.
    if (!deviceConnectionKey_) {
        deviceConnectionRef_ = connections.childByAutoId();
        deviceConnectionKey_ = deviceConnectionRef_->key();
    } else {
        deviceConnectionRef_ = connections.child(*deviceConnectionKey_);
    }
    deviceConnectionRef_->setValue(true);
    deviceConnectionRef_->onDisconnectRemoveValue();
    lastOnlineRefForUser(loggeduser_.userId.value_or("")).onDisconnectSetValue(kServerTimestamp);
}

void ChatPresenceHandler::goOffline() {
    platform::assertMainQueue("ChatPresenceHandler::goOffline");
    // The listener goes first, so that a connection coming back cannot publish the entry again.
    // Setting the handle to 0 keeps the destructor or a second call from detaching it twice.
    if (connectedRef_ && connectionsRefHandle_ != 0) connectedRef_->removeObserver(connectionsRefHandle_);
    connectionsRefHandle_ = 0;
    const auto lastOnline = lastOnlineRefForUser(loggeduser_.userId.value_or(""));
    // Registered writes would otherwise run at the next drop and write a second, later last-online time.
    lastOnline.cancelDisconnectOperations();
    // There is an entry to withdraw only if publish has run since the last goOffline; the
    // last-online time is written either way.
    if (deviceConnectionRef_) {
        deviceConnectionRef_->cancelDisconnectOperations();
        deviceConnectionRef_->removeValue();
    }
    lastOnline.setValue(kServerTimestamp);
    // Only the reference is dropped. The key stays, so a later setupMyPresence publishes under the
    // same entry.
    deviceConnectionRef_.reset();
    removeAllFollowings();
}

ChatPresenceHandler::FollowHandle ChatPresenceHandler::onlineStatusForUser(const std::string& userId,
                                                                          OnlineCallback callback) {
    platform::assertMainQueue("ChatPresenceHandler::onlineStatusForUser");
    return follow(onlineRefForUser(userId),
                  [callback = std::move(callback)](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                      // The node holds one child per connected Device, so a user with two Devices
                      // still counts as online after one of them drops.
                      callback(snapshot.exists());
                  });
}

ChatPresenceHandler::FollowHandle ChatPresenceHandler::lastOnlineDateForUser(const std::string& userId,
                                                                            LastOnlineCallback callback) {
    platform::assertMainQueue("ChatPresenceHandler::lastOnlineDateForUser");
    return follow(lastOnlineRefForUser(userId),
                  [callback = std::move(callback)](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                      callback(snapshotDate(snapshot));
                  });
}

ChatPresenceHandler::FollowHandle ChatPresenceHandler::follow(DatabaseReference ref,
                                                             platform::cloud::EventCallback callback) {
    const uint64_t observer = ref.observe(DatabaseEventType::Value, std::move(callback));
    // Counting up before use makes the first handle 1, which leaves 0 free to mean no following.
    // This handle is the caller's; the cloud's observer handle stays inside the map entry.
    const FollowHandle handle = ++lastFollowHandle_;
    followings_.emplace(handle, Following{std::move(ref), observer});
    return handle;
}

void ChatPresenceHandler::removeFollowing(FollowHandle handle) {
    const auto found = followings_.find(handle);
    if (found == followings_.end()) return;
    found->second.ref.removeObserver(found->second.handle);
    followings_.erase(found);
}

void ChatPresenceHandler::removeAllFollowings() {
    // Each listener is detached while its reference is still held; clearing the map first would
    // lose the handles needed for that.
    for (const auto& [handle, following] : followings_) following.ref.removeObserver(following.handle);
    followings_.clear();
}

std::optional<int64_t> ChatPresenceHandler::snapshotDate(const DataSnapshot& snapshot) {
    if (!snapshot.exists()) return std::nullopt;
    const auto value = snapshot.value();
    // A missing node is normal and passes silently, while a value of the wrong type is logged; the
    // caller gets nothing in both cases.
    if (!value.is_number()) {
        platform::systemLog(platform::format("Last-online value is no number: %@", {value.dump()}));
        return std::nullopt;
    }
    // Whole-number division drops the milliseconds: 1700000000999 gives 1700000000. A fractional
    // value loses its fraction first, so 1999.7 becomes 1999 and then 1.
    return (value.is_number_float() ? static_cast<int64_t>(value.get<double>()) : value.get<int64_t>()) / 1000;
}

}  // namespace tandivo::chat
