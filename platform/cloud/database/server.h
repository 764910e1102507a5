#pragma once
// The World's realtime database: the tree (immutable shared nodes), the access rules, one session per client
// link (its user, listens and on-disconnect writes) and, on the embedded default, the files that keep the tree.
// A World service: world.shared<DatabaseServer>(). Thread-safe: transports call it from its queue() (the link
// drop from anywhere), tests and World-side tools from anywhere. Answers to clients leave through their links.
//
// Settings: "database.storage" = "disk" keeps the tree in <world data>/database and reopens it there (the
// executable's embedded default); anything else (the default, for tests) keeps it in memory. On disk a
// snapshot replaces the log every "database.snapshotEvery" writes (default 5000), and nothing leaves the server
// (answers, data, commit announcements) before the log lines it tells of are synced: what a link's messages
// wrote waits, in order, for one sync on queue() behind the messages already queued, so a burst of writes
// costs one sync; a call from anywhere else syncs at once. "database.maxWriteBytes" (default 262144) bounds
// what one write of a client may carry, about its size as JSON: a larger one is refused whole with
// WriteTooLarge naming the limit (the World's own writes are not bounded). A client's write resolves its
// server-timestamp placeholders and is checked against the rules at one moment: the rules' `now` is the time
// the placeholders became.
// With no rules set everything is allowed; the application sets its own with setRules. A listen is checked
// when it is made, when the rules or its session's user change, and after each commit that changed data its
// read condition read when last checked; one now refused is revoked with PermissionDenied, once, and stays
// revoked (the client listens again if it wants to). A listen whose query has a range or a limit is answered
// with its window alone, then what enters, leaves or changes in it; the rules' ".indexOn" names the children
// kept ordered so that such a window costs about its own size.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/auth/records.h"
#include "platform/cloud/database/commit.h"
#include "platform/cloud/database/detail/commit_observers.h"
#include "platform/cloud/database/detail/connection.h"
#include "platform/cloud/database/detail/listen_dependencies.h"
#include "platform/cloud/database/detail/log.h"
#include "platform/cloud/database/detail/path_tree.h"
#include "platform/cloud/database/detail/server_queries.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/rules/rules.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace platform::cloud {

class DatabaseServer {
public:
    explicit DatabaseServer(World& world);
    ~DatabaseServer();
    DatabaseServer(const DatabaseServer&) = delete;
    DatabaseServer& operator=(const DatabaseServer&) = delete;

    // Replaces the rules; listens they no longer allow are revoked. InvalidArgument keeps the old rules.
    OptionalError setRules(const nlohmann::json& rules);
    OptionalError setRules(std::string_view jsonText);
    // Several rule files at once, each owning its top-level branches (RuleSet::parse).
    OptionalError setRules(const std::vector<RuleFile>& files);
    // Rules parsed already (a rule set is an immutable value, so one parse may serve several Worlds).
    OptionalError setRules(RuleSet rules);

    // How an identity token becomes its claims (nothing: not signed in). By default the World's AuthServer
    // verifies it.
    using IdentityVerifier = std::function<std::optional<IdTokenClaims>(const std::string& idToken)>;
    void setIdentityVerifier(IdentityVerifier verifier);

    // Why the tree cannot be kept on disk as the World's settings ask (its log cannot be read, or written
    // anew), for the whole run; nothing when it is kept, or held in memory by the settings' choice. While it
    // cannot, every member's read and write and every write of the World's is answered with this error (the
    // World side's reads find nothing), and the files are left as they are.
    OptionalError unkept() const { return unkept_; }

    // ---- World side: for the World's own services; no message of a Device's link reaches these ----
    // The data at path as JSON.
    nlohmann::json value(std::string_view path) const;
    // The children at path that a query with spec shows (its range and limit), in its order, each key with its
    // value as JSON: through the rules' index when one keeps the order, so a page costs about its own size
    // however many children the location has. Nothing for a bad path.
    std::vector<std::pair<std::string, nlohmann::json>> window(std::string_view path, const QueryParams& spec) const;
    // Writes past the rules that every listener hears like any other: a set, and a multi-path update (children
    // keyed by relative paths, one atomic commit). InvalidArgument for a bad path or value; nothing is written.
    OptionalError setValue(std::string_view path, const nlohmann::json& value);
    OptionalError update(std::string_view path, const nlohmann::json& children);
    // Calls observer once per commit that changes anything at or below path, after the commit and outside the
    // server's lock, on a serial queue of the observer's own, in commit order (see DatabaseCommit). Ends when
    // the Subscription is dropped. InvalidArgument for a bad path. heard DevicesOnly: only the commits a
    // Device made, for a service that answers members' writes alone, which then pays nothing for the World's
    // own (its answers among them).
    using CommitObserver = std::function<void(const DatabaseCommit& commit)>;
    enum class CommitsHeard { All, DevicesOnly };
    Result<Subscription> observeCommits(std::string_view path, CommitObserver observer, CommitsHeard heard = CommitsHeard::All);
    // The tree as it stands, as the rules of another World service read it (the storage rules' `root`).
    std::shared_ptr<const RuleData> ruleData() const;

    // ---- for transports ----
    // The serial queue on which transports deliver client messages.
    Queue& queue() { return *queue_; }
    // A new session for a link; its first answer is the server time.
    // A transport calls both on queue(); with the tree on disk, their answers wait there for the log's sync.
    uint64_t accept(std::shared_ptr<DatabaseServerLink> link);
    void receive(uint64_t session, const ClientMessage& message);
    // The link of session dropped: its listens end and its on-disconnect writes run.
    void drop(uint64_t session);
    size_t sessionCount() const;

private:
    struct Listen {
        DatabasePath path;
        nlohmann::json query;
    };
    struct PendingWrite {
        OnDisconnectMessage::Kind kind;
        DatabasePath path;
        nlohmann::json data;
    };
    // Who a session speaks for, as its verified identity token says; nothing in it comes from the client.
    struct Caller {
        std::optional<std::string> uid;
        std::string email;  // once verified, else ""
    };
    struct Session {
        std::string clientId;
        std::shared_ptr<DatabaseServerLink> link;
        Caller caller;
        std::string idToken;          // the one caller was verified from
        uint64_t revocationsSeen = 0;  // the AuthServer's count of ended tokens when it was verified
        std::map<uint64_t, Listen> listens;
        std::vector<PendingWrite> onDisconnect;
    };
    using Puts = NodePuts;
    // The claims of an identity token as the verifier (or the World's AuthServer) judges it; nothing for none.
    std::optional<IdTokenClaims> claimsOf(const std::string& idToken);
    // The AuthServer's count of ended tokens, once it has verified a token for us (0 before).
    uint64_t revocationsSoFar();
    // Once the AuthServer's count of ended tokens has reached revocations, verifies every session's token
    // again that was verified before; the sessions whose token ended speak for nobody from then on.
    void verifyAgainAfterRevocations(uint64_t revocations);
    // The answers to a client's latest writes, kept across its links: a write it sends again after a reconnect
    // (its answer was lost with the link) is answered again instead of being applied twice.
    struct WriteHistory {
        uint64_t lastRequestId = 0;
        std::map<uint64_t, AckMessage> answers;  // the most recent kKeptAnswers
    };
    static constexpr size_t kKeptAnswers = 1000;
    using Outbox = std::vector<std::pair<std::shared_ptr<DatabaseServerLink>, ServerMessage>>;
    struct ListenKey {
        uint64_t session;
        uint64_t listenId;
        auto operator<=>(const ListenKey&) const = default;
    };

    // All of these run under mutex_ and leave messages in outbox, queued on their links before the lock is
    // released and announced after.
    void handle(Session& session, uint64_t id, const CredentialsMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const ListenMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const UnlistenMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const PutMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const MergeMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const CompareAndSetMessage& message, Outbox& outbox);
    void handle(Session& session, uint64_t id, const OnDisconnectMessage& message, Outbox& outbox);

    // Replaces the rules with parsed ones, or answers why they do not parse.
    OptionalError useRules(Result<RuleSet> parsed);
    // The puts of a set (or, with merge, of a multi-path update) at path, or why it is refused.
    static Result<Puts> resolve(std::string_view path, const nlohmann::json& data, int64_t nowMs, bool merge = false);
    // WriteTooLarge when a client's puts are larger than the write limit.
    OptionalError checkSize(const Puts& puts) const;
    // WriteTooLarge for puts larger than the limit, PermissionDenied unless the rules, evaluated at nowMs, let
    // caller make every put.
    OptionalError mayWrite(const Caller& caller, const Puts& puts, int64_t nowMs) const;
    // Commits puts (after the rules at nowMs, when enforced): the tree, the files, the listeners.
    // worldSide: made by the World, as its observers are told.
    OptionalError commit(const Caller& caller, const Puts& puts, Outbox& outbox, bool enforceRules, int64_t nowMs,
                         bool worldSide = false);
    OptionalError commitWorldSide(std::string_view path, const nlohmann::json& data, bool merge);
    // Whether the session may (still) read the listen's location; what the check read becomes what the listen
    // depends on.
    bool allowsListen(const Session& session, const ListenKey& listen, const DatabasePath& path);
    void revokeRefusedListens(Outbox& outbox);
    // Checks the listens again and revokes those now refused, with the permission error.
    void recheckListens(const std::vector<ListenKey>& listens, Outbox& outbox);
    // Answers a write, remembering the answer for the client.
    void answerWrite(Session& session, AckMessage ack, Outbox& outbox);
    // Sends the remembered answer when the client has sent this write before; answers whether it had.
    bool answerRepeatedWrite(Session& session, const ClientMessage& message, Outbox& outbox);
    void removeListen(uint64_t session, uint64_t listenId);
    // Outside mutex_: announces the messages queueLocked() queued, then what the commit observers are owed. The
    // emptied outbox is kept for the next message: a commit's outbox is large enough that allocating it anew at
    // each write showed in profiles.
    void send(Outbox& outbox);
    // Under mutex_: queues each message on its link. Queued under the lock, a link's messages keep the order the
    // steps took the lock, whichever threads announce them: sent after its release, a commit's message could go
    // behind the next commit's, made on another thread meanwhile, and the client would end on the older value.
    void queueLocked(Outbox& outbox);
    // Under mutex_, at the end of a step: whether outbox may be sent once the lock is released, its messages
    // then queued. While written lines wait for their sync, a step on queue() (onQueue) leaves its messages
    // waiting behind them and answers false; any other syncs the log and queues what waited first.
    bool releaseLocked(Outbox& outbox, bool onQueue);
    // On queue(): syncs the log and sends what waited for it.
    void sendWaiting();

    World& world_;
    const size_t maxWriteBytes_;
    std::shared_ptr<Queue> queue_;
    mutable RankedMutex mutex_;
    NodePtr root_;                                         // guarded by mutex_
    RuleSet rules_;                                        // guarded by mutex_
    IdentityVerifier verifier_;                            // guarded by mutex_
    bool verifiedByAuthServer_ = false;                    // guarded by mutex_
    uint64_t revocationsSeen_ = 0;                         // guarded by mutex_; every session verified since
    std::unique_ptr<DatabaseLog> log_;                     // guarded by mutex_; null when in memory
    OptionalError unkept_;                                 // set by the constructor alone
    std::map<uint64_t, Session> sessions_;                 // guarded by mutex_
    std::map<std::string, WriteHistory> histories_;        // guarded by mutex_; by client id
    DatabasePathTree<std::vector<ListenKey>> listenTree_;  // guarded by mutex_; listens answered whole
    ListenDependencies dependencies_;                      // guarded by mutex_
    DatabaseServerQueries queries_;                        // guarded by mutex_; listens answered with a window
    uint64_t nextSession_ = 1;                             // guarded by mutex_
    CommitObservers commitObservers_;                      // records under mutex_, announces outside it
    Outbox spareOutbox_;                                   // guarded by mutex_; empty, its capacity kept
    Outbox waiting_;                                       // guarded by mutex_; messages waiting for the log's sync
    bool sendWaitingQueued_ = false;                       // guarded by mutex_
};

}  // namespace platform::cloud
