#pragma once
// The signed-in user's groups: restored from the groups store, kept current from the user's cloud groups
// node, stored, and told to subscribers. Owned by ChatManager (groupsHandler) for the session; used on the
// Device's main queue, except that subscribers are called on the groups store's queue.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"

namespace tandivo::chat {

class ChatGroupsSubscriber;

class ChatGroupsHandler : public std::enable_shared_from_this<ChatGroupsHandler> {
public:
    using Groups = std::map<std::string, ChatGroup>;

    ChatGroupsHandler(std::string tenant, ChatUser user);

    void restoreGroupsFromDB();
    // Listens for groups added to and changed in the user's node (once).
    void connect();
    void dispose();

    // Holds the group as the user's, stores it, then tells the subscribers and calls done (on the store's
    // queue). A group without an id is refused whole (logged): nothing held, stored or told.
    void insertOrUpdateGroup(ChatGroup group, std::function<void()> done);
    void insertInMemory(const ChatGroup& group);
    std::optional<ChatGroup> groupById(const std::string& groupId) const;
    const Groups& groups() const { return groups_; }

    void addSubscriber(std::shared_ptr<ChatGroupsSubscriber> subscriber);
    void removeSubscriber(const std::shared_ptr<ChatGroupsSubscriber>& subscriber);
    void notifySubscribers(const ChatGroup& group);
    void printAllGroupsInMemory() const;

    const std::string& me() const { return me_; }

private:
    platform::cloud::DatabaseReference groupsRef() const;
    void groupArrived(const platform::cloud::DataSnapshot& snapshot, const char* label);

    std::string tenant_;
    ChatUser loggeduser_;
    std::string me_;
    Groups groups_;
    uint64_t groups_ref_handle_added_ = 0;
    uint64_t groups_ref_handle_changed_ = 0;
    // Subscribers change on the main queue and are called on the store's queue.
    std::mutex subscribersMutex_;
    std::vector<std::shared_ptr<ChatGroupsSubscriber>> subscribers_;
};

}  // namespace tandivo::chat
