#pragma once
// Mirrors the tenant's cloud contacts into the contacts store and tells its subscribers when a pass has
// settled (2 seconds without a stored insert or change). Owned by ChatManager (contactsSynchronizer) for
// the session; used on the Device's main queue. Snapshots are read off the main queue, on a serial queue of
// the synchronizer's own so that the changes of one contact reach the store in the order they came, and
// stored on the store's queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatUser.h"
#include "platform/runtime/queue.h"

namespace platform::cloud {
class DataSnapshot;
class DatabaseReference;
}

namespace tandivo::chat {

class ChatSynchDelegate;

class ChatContactsSynchronizer : public std::enable_shared_from_this<ChatContactsSynchronizer> {
public:
    static constexpr int64_t kQuietMs = 2000;
    static constexpr const char* kFirstSynchroKey = "first-contacts-synchro";
    static constexpr const char* kLastTimestampKey = "last-contacts-timestamp";

    ChatContactsSynchronizer(std::string tenant, ChatUser user);

    // Attaches the listeners once (a repeated start only restarts the quiet timer).
    void startSynchro();
    void synchContacts();
    // Removes every listener on the contacts node and stops the timer.
    void dispose();

    void addSynchSubscriber(std::shared_ptr<ChatSynchDelegate> subscriber);
    void removeSynchSubscriber(const std::shared_ptr<ChatSynchDelegate>& subscriber);
    void callEndOnSubscribers();

    bool synchronizing() const { return synchronizing_; }

    // (Re)starts the quiet timer on the main queue; when it fires the pass ends (synchTimerPaused).
    void startSynchTimer();
    void synchTimerPaused();
    void resetSynchTimer();

    // Milliseconds of the newest stored contact (its createdon × 1000), 0 for an empty store.
    int64_t lastQueryTime() const;
    // The session user's first-synchro default on this Device.
    void setFirstSynchroOver(bool over) const;
    bool getFirstSynchroOver() const;
    void saveLastTimestamp(int64_t timestamp) const;
    int64_t restoreLastTimestamp() const;

    void insertOrUpdateContactOnDB(const ChatUser& contact);
    void removeContactOnDB(const ChatUser& contact);

    // The contact a cloud node makes, or nothing (logged) when it is no map or has no text "uid".
    static std::optional<ChatUser> contactFromSnapshotFactory(const platform::cloud::DataSnapshot& snapshot);
    static std::optional<ChatUser> contactFromDictionaryFactory(const nlohmann::json& dictionary);

    const std::string& tenant() const { return tenant_; }
    const ChatUser& loggeduser() const { return loggeduser_; }

private:
    enum class Change { Added, Changed, Removed };
    platform::cloud::DatabaseReference contactsRef() const;
    void handOff(const platform::cloud::DataSnapshot& snapshot, Change change);
    uint64_t observe(const platform::cloud::DatabaseReference& ref, Change change);

    std::string tenant_;
    ChatUser loggeduser_;
    std::atomic<bool> synchronizing_{false};  // the store's completions read it for their log line
    uint64_t contact_ref_handle_added_ = 0;
    uint64_t contact_ref_handle_changed_ = 0;
    uint64_t contact_ref_handle_removed_ = 0;
    platform::Cancellable synchTimer_;
    std::shared_ptr<platform::Queue> handOffQueue_;
    std::vector<std::shared_ptr<ChatSynchDelegate>> synchSubscribers_;
};

}  // namespace tandivo::chat
