#pragma once
// What a DatabaseServer keeps and the steps that work on it; the server's public calls come straight here.
// Only the server's own code includes this: a file that uses the server parses none of it.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/commit_observers.h"
#include "platform/cloud/database/detail/listen_dependencies.h"
#include "platform/cloud/database/detail/log.h"
#include "platform/cloud/database/detail/path_tree.h"
#include "platform/cloud/database/detail/server_queries.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform::cloud {

class DatabaseServer::State {
public:
    explicit State(World& world);
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Replaces the rules with parsed ones, or answers why they do not parse: every setRules of the server.
    OptionalError useRules(Result<RuleSet> parsed);
    // The server's setValue (a set) and update (merge).
    OptionalError commitWorldSide(std::string_view path, const nlohmann::json& data, bool merge);
    OptionalError commitWorldSide(const SharedPuts& puts);
    // The server's calls of the same names.
    void setIdentityVerifier(IdentityVerifier verifier);
    OptionalError unkept() const { return unkept_; }
    nlohmann::json value(std::string_view path) const;
    std::vector<nlohmann::json> values(const std::vector<DatabasePath>& paths) const;
    std::vector<std::pair<std::string, nlohmann::json>> window(std::string_view path, const QueryParams& spec) const;
    Result<Subscription> observeCommits(std::string_view path, CommitObserver observer, CommitsHeard heard);
    std::shared_ptr<const RuleData> ruleData() const;
    uint64_t commitCount() const { return commits_.load(std::memory_order_acquire); }
    Queue& queue() { return *queue_; }
    uint64_t accept(std::shared_ptr<DatabaseServerLink> link);
    void receive(uint64_t session, const ClientMessage& message);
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
    std::atomic<uint64_t> commits_{0};                     // moved on after root_, under mutex_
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
