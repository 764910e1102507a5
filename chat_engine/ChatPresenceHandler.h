#pragma once
// Publishes the signed-in user's presence (one connections entry per Device, removed by the server when the
// link drops, and the last-online time) and lets screens follow another user's online state and last-online
// time. Owned by ChatManager (presenceHandler) for the session; used on the Device's main queue. Dropping it
// detaches every listener it attached.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "chat_engine/ChatUser.h"
#include "platform/cloud/database/reference.h"

namespace tandivo::chat {

class ChatPresenceHandler {
public:
    // Removes the listener a follow call attached; 0 is never given.
    using FollowHandle = uint64_t;
    using OnlineCallback = std::function<void(bool online)>;
    // Seconds since 1970, or nothing when the user has no last-online time.
    using LastOnlineCallback = std::function<void(std::optional<int64_t> seconds)>;

    ChatPresenceHandler(std::string tenant, ChatUser user);
    ~ChatPresenceHandler();
    ChatPresenceHandler(const ChatPresenceHandler&) = delete;
    ChatPresenceHandler& operator=(const ChatPresenceHandler&) = delete;

    // The user's connections node and last-online node, under the current engine's tenant.
    static platform::cloud::DatabaseReference onlineRefForUser(const std::string& userId);
    static platform::cloud::DatabaseReference lastOnlineRefForUser(const std::string& userId);

    // Publishes this Device's presence on every "connected", under one key kept for the handler's life.
    void setupMyPresence();
    // Stops publishing: the entry goes, the last-online time is written once, the on-disconnect writes are
    // cancelled and every follow listener is removed.
    void goOffline();

    // Every change of the user's online state (true while the connections node exists).
    FollowHandle onlineStatusForUser(const std::string& userId, OnlineCallback callback);
    // Every value of the user's last-online node.
    FollowHandle lastOnlineDateForUser(const std::string& userId, LastOnlineCallback callback);
    // A handle never given or already removed changes nothing.
    void removeFollowing(FollowHandle handle);

    // Whole seconds of a value in milliseconds, or nothing when the snapshot does not exist.
    static std::optional<int64_t> snapshotDate(const platform::cloud::DataSnapshot& snapshot);

    const ChatUser& loggeduser() const { return loggeduser_; }
    const std::optional<std::string>& deviceConnectionKey() const { return deviceConnectionKey_; }

private:
    struct Following {
        platform::cloud::DatabaseReference ref;
        uint64_t handle = 0;
    };
    void publish();
    void removeAllFollowings();
    FollowHandle follow(platform::cloud::DatabaseReference ref, platform::cloud::EventCallback callback);

    std::string tenant_;
    ChatUser loggeduser_;
    std::optional<platform::cloud::DatabaseReference> connectedRef_;
    uint64_t connectionsRefHandle_ = 0;
    std::optional<platform::cloud::DatabaseReference> deviceConnectionRef_;
    std::optional<std::string> deviceConnectionKey_;
    FollowHandle lastFollowHandle_ = 0;
    std::map<FollowHandle, Following> followings_;
};

}  // namespace tandivo::chat
