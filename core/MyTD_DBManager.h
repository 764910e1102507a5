#pragma once
// The data layer's side of the local store: the store lock every table operation holds (dbSynchObject,
// the store's own lock), the nine table managers, the logged owner that owner-scoped tables filter on,
// and the write-calm test the first-opening loading screen waits on. One per Device (MyTandivo
// dbManager); callable from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/runtime/device.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_CoreDataManager;
class MyTD_Messages_DBManager;
class MyTD_Posts_DBManager;
class MyTD_Users_Public_DBManager;
class MyTD_Users_Private_DBManager;
class MyTD_Conversations_DBManager;
class MyTD_Sections_DBManager;
class MyTD_Constants_DBManager;
class MyTD_Invitations_DBManager;
class MyTD_Media_DBManager;

class MyTD_DBManager {
public:
    // More than this many milliseconds without a save make a started window calm.
    static constexpr int64_t kCalmAfterMs = 3000;

    explicit MyTD_DBManager(platform::Device& device);
    ~MyTD_DBManager();
    MyTD_DBManager(const MyTD_DBManager&) = delete;
    MyTD_DBManager& operator=(const MyTD_DBManager&) = delete;

    // Creates the table managers and resets the calm window to idle.
    void initialize();

    // The store lock: recursive, so table operations call one another while holding it. Taken after a
    // manager's own lock, never before it.
    platform::RankedMutex& dbSynchObject();

    // The table managers, each empty until initialize() has made it.
    std::shared_ptr<MyTD_Messages_DBManager> messagesDBManager() const { return messagesDBManager_.load(); }
    std::shared_ptr<MyTD_Posts_DBManager> postsDBManager() const { return postsDBManager_.load(); }
    std::shared_ptr<MyTD_Users_Public_DBManager> usersPublicDBManager() const { return usersPublicDBManager_.load(); }
    std::shared_ptr<MyTD_Users_Private_DBManager> usersPrivateDBManager() const {
        return usersPrivateDBManager_.load();
    }
    std::shared_ptr<MyTD_Conversations_DBManager> conversationsDBManager() const {
        return conversationsDBManager_.load();
    }
    std::shared_ptr<MyTD_Sections_DBManager> sectionsDBManager() const { return sectionsDBManager_.load(); }
    std::shared_ptr<MyTD_Constants_DBManager> constantsDBManager() const { return constantsDBManager_.load(); }
    std::shared_ptr<MyTD_Invitations_DBManager> invitationsDBManager() const { return invitationsDBManager_.load(); }
    std::shared_ptr<MyTD_Media_DBManager> mediaDBManager() const { return mediaDBManager_.load(); }

    // Calm window of the first opening ------------------------------------------------------------------

    // Starts a new window from any state: the last write is now.
    void startUpdateAfterLogin();
    // Stamps the last-write time; every save of the store ends with it.
    void write();
    // YES exactly once per started window: the first call that finds more than kCalmAfterMs since the last
    // write, also when several threads ask at once. NO before any window and after that YES.
    bool isCalm();

    // Owner scope ---------------------------------------------------------------------------------------

    // Who is logged in, as the accounts code tells it (none or "" when nobody is). Until it is set,
    // nobody is.
    void setLoggedUserIdFunction(std::function<std::optional<std::string>()> function);
    std::optional<std::string> loggedUserId() const;

    // Runs query(ownerId) for a table scoped to its owner with the logged user's id. With nobody logged in
    // the query never runs and the answer is empty: an empty list, none, or 0. Tables without an owner
    // (the constants) query directly, also before sign-in.
    template <class Query>
    std::invoke_result_t<Query, const std::string&> withLoggedOwner(Query&& query) const {
        using Answer = std::invoke_result_t<Query, const std::string&>;
        const auto owner = loggedUserId();
        if (!owner) {
            if constexpr (std::is_void_v<Answer>) {
                return;
            } else {
                return Answer{};
            }
        }
        return std::forward<Query>(query)(*owner);
    }

private:
    enum class CalmWindow : uint8_t { Idle, Started, Finished };

    platform::Device& device_;
    MyTD_CoreDataManager& coreDataManager_;

    std::atomic<std::shared_ptr<MyTD_Messages_DBManager>> messagesDBManager_;
    std::atomic<std::shared_ptr<MyTD_Posts_DBManager>> postsDBManager_;
    std::atomic<std::shared_ptr<MyTD_Users_Public_DBManager>> usersPublicDBManager_;
    std::atomic<std::shared_ptr<MyTD_Users_Private_DBManager>> usersPrivateDBManager_;
    std::atomic<std::shared_ptr<MyTD_Conversations_DBManager>> conversationsDBManager_;
    std::atomic<std::shared_ptr<MyTD_Sections_DBManager>> sectionsDBManager_;
    std::atomic<std::shared_ptr<MyTD_Constants_DBManager>> constantsDBManager_;
    std::atomic<std::shared_ptr<MyTD_Invitations_DBManager>> invitationsDBManager_;
    std::atomic<std::shared_ptr<MyTD_Media_DBManager>> mediaDBManager_;

    // Written by saves on any thread and read by the loading screen's poll: atomic, and the window's end
    // is claimed by one compare-and-swap so only one caller sees YES.
    std::atomic<CalmWindow> calmWindow_{CalmWindow::Idle};
    std::atomic<int64_t> lastWrite_{0};

    mutable platform::RankedMutex loggedUserMutex_;
    std::function<std::optional<std::string>()> loggedUserIdFunction_;
};

}  // namespace tandivo
