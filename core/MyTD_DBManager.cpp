/*
 * Holds what the table managers share: their instances, the store lock, the logged user and the
 * calm window. Saves in the core data manager reach write() through the pointer registered by the
 * constructor, and isCalm compares that stamp with the present time. The window goes from Idle to
 * Started at log-in and to Finished at the first calm answer. The table getters answer null until
 * initialize() has run.
 */
#include "core/MyTD_DBManager.h"

#include <mutex>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_Media_DBManager.h"
#include "platform/runtime/lock_ranks.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {

MyTD_DBManager::MyTD_DBManager(platform::Device& device)
    : device_(device),
      coreDataManager_(device.shared<MyTD_CoreDataManager>()),
      loggedUserMutex_(platform::lock_rank::kLeaf, "logged user function") {
    coreDataManager_.attachDBManager(this);
}

// Unregisters before the members go, so a later save finds null, not a destroyed manager; the core
// data manager must therefore outlive this one.
MyTD_DBManager::~MyTD_DBManager() { coreDataManager_.attachDBManager(nullptr); }

void MyTD_DBManager::initialize() {
    // In the order of their members; their constructors start nothing.
    messagesDBManager_.store(std::make_shared<MyTD_Messages_DBManager>());
    postsDBManager_.store(std::make_shared<MyTD_Posts_DBManager>());
    usersPublicDBManager_.store(std::make_shared<MyTD_Users_Public_DBManager>());
    usersPrivateDBManager_.store(std::make_shared<MyTD_Users_Private_DBManager>());
    conversationsDBManager_.store(std::make_shared<MyTD_Conversations_DBManager>());
    sectionsDBManager_.store(std::make_shared<MyTD_Sections_DBManager>());
    constantsDBManager_.store(std::make_shared<MyTD_Constants_DBManager>());
    invitationsDBManager_.store(std::make_shared<MyTD_Invitations_DBManager>());
    mediaDBManager_.store(std::make_shared<MyTD_Media_DBManager>());
    // Initialising again drops a running window: isCalm then answers false until
    // startUpdateAfterLogin is called.
    calmWindow_.store(CalmWindow::Idle);
    lastWrite_.store(0);
}

platform::RankedMutex& MyTD_DBManager::dbSynchObject() { return coreDataManager_.storeLock(); }

void MyTD_DBManager::startUpdateAfterLogin() {
    // The stamp first: a poll between the two stores must not judge the new window by an old stamp.
    lastWrite_.store(device_.nowMs());
    calmWindow_.store(CalmWindow::Started);
}

void MyTD_DBManager::write() { lastWrite_.store(device_.nowMs()); }

bool MyTD_DBManager::isCalm() {
    if (calmWindow_.load() != CalmWindow::Started) return false;
    // Exactly 3000 ms is not yet calm: with the last write at 10000, a poll at 13000 answers false
    // and one at 13001 can answer true.
    if (device_.nowMs() - lastWrite_.load() <= kCalmAfterMs) return false;
    CalmWindow expected = CalmWindow::Started;
    return calmWindow_.compare_exchange_strong(expected, CalmWindow::Finished);
}

void MyTD_DBManager::setLoggedUserIdFunction(std::function<std::optional<std::string>()> function) {
    std::lock_guard lock(loggedUserMutex_);
    loggedUserIdFunction_ = std::move(function);
}

std::optional<std::string> MyTD_DBManager::loggedUserId() const {
    std::function<std::optional<std::string>()> function;
    {
        std::lock_guard lock(loggedUserMutex_);
        // Copied under the lock but called after its release, so the function may take other locks
        // or even replace itself without a deadlock.
        function = loggedUserIdFunction_;
    }
    if (!function) return std::nullopt;
    auto userId = function();
    if (!userId || userId->empty()) return std::nullopt;
    return userId;
}

}  // namespace tandivo
