#pragma once
// One Device's client of the World's realtime database (device.shared<DatabaseClient>(); the application uses
// it through Database and DatabaseReference). It keeps the confirmed cache (what the server sent for the
// locations it listens to) and the pending writes; what listeners see is the cache with the pending writes
// applied, and events are the changes of that view: a write shows at once, its echo from the server raises
// nothing, a refusal raises the events that undo it. Listeners sit in a registry by path, one view per
// location and query. The client follows the Device's reachability (cut: offline, writes wait; restored:
// credentials, listens and unacknowledged writes go out again, in order) and its credentials (resent on change).
// While the Device is signed in without an identity token to rely on, the link stays down and nothing is sent:
// it opens once the renewed token is in hand.
// With offline persistence on, the cache and the unanswered writes are kept on disk and restored at the
// first use after a restart (transactions and completions are not: they end with the process). When another
// member (or nobody) signs in, the cache forgets what the previous one read, but for the locations still listened to.
// Thread-safe; every callback and completion is delivered on the Device's main queue, later, in the order the
// client raised them whichever threads made the calls, never inside the call that caused it, and never to a
// listener already removed.
//
// Settings: "database.wire" = "json" sends every message through JSON text (tests); "database.address" is the
// database's address in reference URLs; "database.maxUnsentBytes" bounds the writes kept on disk until they are
// answered (a write past it is refused with UnsentWritesFull; 8 MiB unless set); "database.maxCacheBytes" bounds
// the cache kept on disk (what does not fit is left out of it; 8 MiB unless set).
#include <cstdint>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/database/detail/client_cache.h"
#include "platform/cloud/database/detail/connection.h"
#include "platform/cloud/database/detail/listener_registry.h"
#include "platform/cloud/database/detail/pending_writes.h"
#include "platform/cloud/database/detail/push_key.h"
#include "platform/cloud/database/reference.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class DatabaseClient : public std::enable_shared_from_this<DatabaseClient> {
public:
    // Transactions give up after this many conflicts in a row.
    static constexpr int kMaxTransactionRetries = 25;

    explicit DatabaseClient(Device& device);
    ~DatabaseClient();
    DatabaseClient(const DatabaseClient&) = delete;
    DatabaseClient& operator=(const DatabaseClient&) = delete;

    DatabaseReference reference(std::string_view path);
    OptionalError setPersistenceEnabled(bool enabled);
    bool persistenceEnabled() const;

    // ---- used by DatabaseQuery and DatabaseReference ----
    ObserverHandle observe(const DatabasePath& path, const QueryParams& spec, DatabaseEventType type, EventCallback callback,
                           CancelCallback cancel, bool once);
    void removeObserver(const DatabasePath& path, ObserverHandle handle);
    void removeAllObservers(const DatabasePath& path);
    void keepSynced(const DatabasePath& path, bool keep);
    void set(const DatabasePath& path, const nlohmann::json& value, WriteCompletion completion);
    void update(const DatabasePath& path, const nlohmann::json& children, WriteCompletion completion);
    void transaction(const DatabasePath& path, TransactionUpdate update, TransactionCompletion completion);
    void onDisconnect(OnDisconnectMessage::Kind kind, const DatabasePath& path, const nlohmann::json& data,
                      WriteCompletion completion);
    std::string pushKey();
    const std::string& address() const { return address_; }

    // Calls fn later on the Device's main queue, as that Device's work.
    void post(std::function<void()> fn);

private:
    // A request not yet answered by the server, kept in the order it was made and sent again after a reconnect.
    struct Request {
        uint64_t id = 0;
        ClientMessage message;
        DatabasePath path;
        std::vector<std::pair<DatabasePath, NodePtr>> puts;  // what it changes in the view (writes)
        WriteCompletion completion;                           // writes and on-disconnect requests
        uint64_t transactionId = 0;                           // compare-and-set of a transaction
        uint64_t savedKey = 0;                                // its key on disk (persistence on), 0 when not kept
    };
    struct Transaction {
        uint64_t id = 0;
        DatabasePath path;
        TransactionUpdate update;
        TransactionCompletion completion;
        int retries = 0;
        uint64_t requestId = 0;  // its compare-and-set in flight, 0 while the update step runs
    };
    using Deliveries = DatabaseListenerRegistry::Deliveries;

    // A set or update: resolved against the server clock, applied to the view at once, sent in order.
    template <class Resolve, class Message>
    void write(const DatabasePath& path, WriteCompletion completion, Resolve resolve, Message message);

    // ---- all of these are called with mutex_ held and leave callbacks in deliveries ----
    void startLocked();
    void connectLocked();
    void disconnectLocked(Deliveries& deliveries);
    void sendLocked(const ClientMessage& message);
    // False when the request cannot be kept until it is answered: refused, its completion told why.
    bool addRequestLocked(Request request, Deliveries& deliveries);
    void abortTransactionsLocked(const std::vector<std::pair<DatabasePath, NodePtr>>& puts, Deliveries& deliveries);
    void finishTransactionLocked(uint64_t transactionId, const OptionalError& error, bool committed, const NodePtr& value,
                                 Deliveries& deliveries);
    void scheduleTransactionStepLocked(const DatabasePath& path, std::optional<NodePtr> base);
    void setInfoLocked(const std::string& key, NodePtr value, Deliveries& deliveries);
    // Takes the request out of requests_ (and pending_).
    Request takeRequestLocked(std::deque<Request>::iterator it);
    void writeFailedLocked(const Error& error, WriteCompletion completion, const DatabasePath& path, Deliveries& deliveries);

    // The view at path: the cache there (or base, a query's window) with every pending write applied, in order.
    NodePtr viewAtLocked(const DatabasePath& path, const NodePtr* base = nullptr) const;
    bool isCompleteLocked(const DatabasePath& path) const;
    // Recomputes the view at the changed paths from the cache and pending writes, and raises its events;
    // the view of wholeListen (a listen whose window the server sent afresh; 0: none) is refreshed whole.
    // acknowledged: the changed paths are the client's own writes, just answered, whose confirmed value is
    // compared with the one shown (it costs what the client wrote there).
    void refreshLocked(const std::vector<DatabasePath>& changed, Deliveries& deliveries, uint64_t wholeListen = 0,
                       bool acknowledged = false);
    DatabaseListenerRegistry::ViewReader readerLocked() const;
    int64_t serverNowLocked() const;
    // Offline persistence: what startLocked() restores, and the saves that follow changes.
    void restoreLocked();
    // A kept request answered: its end goes to disk before the answer is handed out.
    void requestAnsweredLocked(const Request& request);
    // Rewrites the kept requests whole when the journal of changes has grown enough.
    void compactRequestsIfDueLocked();
    void scheduleCacheSaveLocked();
    void scheduleJournalSyncLocked();
    // Queues the journal's sync off the main queue; syncJournal runs it, off the lock but for its two ends.
    void postJournalSync();
    void syncJournal();
    void saveCacheLocked() const;

    // ---- main queue ----
    void receive(uint64_t generation, ServerMessage message);
    void handleLocked(const ServerTimeMessage& message, Deliveries& deliveries);
    void handleLocked(const AckMessage& message, Deliveries& deliveries);
    void handleLocked(const DataMessage& message, Deliveries& deliveries);
    void handleLocked(const WindowMessage& message, Deliveries& deliveries);
    void handleLocked(const ListenRevokedMessage& message, Deliveries& deliveries);
    void runTransactionStep(uint64_t transactionId, std::optional<NodePtr> base);
    void reachabilityChanged(bool reachable);
    void credentialsChanged();
    // Another member (or nobody) is signed in: what the previous one read is forgotten, but for the locations
    // still listened to, and the cache on disk follows.
    void forgetPreviousMemberLocked();
    // Under the lock, as the last step of whatever raised them: the main queue then runs every batch in the
    // order the view changed, whichever thread changed it. Posted after the lock's release, a batch raised on
    // one thread could go behind a later one another thread raised meanwhile, and a listener would end on the
    // older value (a cached one after the cloud's, a "not connected" after the link's "connected").
    void postLocked(Deliveries& deliveries);

    Device& device_;
    std::string address_;
    bool jsonWire_;
    uint64_t maxUnsentBytes_;  // of the requests kept on disk until they are answered
    uint64_t maxCacheBytes_;   // of the cache kept on disk
    std::string clientId_;  // random, for this client's life

    mutable RankedMutex mutex_;
    bool used_ = false;                                        // guarded by mutex_
    bool persistence_ = false;                                 // guarded by mutex_
    std::shared_ptr<DatabaseConnection> connection_;           // guarded by mutex_; null while offline
    uint64_t generation_ = 0;                                  // guarded by mutex_; counts links
    int64_t serverOffsetMs_ = 0;                               // guarded by mutex_
    NodePtr confirmed_;                                        // guarded by mutex_
    NodePtr view_;                                             // guarded by mutex_
    std::deque<Request> requests_;                             // guarded by mutex_; in id order
    DatabasePendingWrites pending_;                            // guarded by mutex_; where requests_ write
    DatabaseListenerRegistry registry_;                        // guarded by mutex_
    std::unique_ptr<DatabaseClientCache> disk_;                // guarded by mutex_; null without persistence
    bool cacheSaveScheduled_ = false;                          // guarded by mutex_
    std::optional<std::string> cacheMember_;                   // guarded by mutex_; signed-in id the cache was read as
    bool journalSyncScheduled_ = false;                        // guarded by mutex_
    std::map<uint64_t, Transaction> transactions_;             // guarded by mutex_
    std::map<DatabasePath, std::deque<uint64_t>> transactionQueues_;  // guarded by mutex_
    DatabasePushKey pushKeys_;                                 // guarded by mutex_
    uint64_t nextId_ = 1;                                      // guarded by mutex_; requests and transactions
    Subscription reachability_;
    Subscription credentials_;
};

}  // namespace platform::cloud
