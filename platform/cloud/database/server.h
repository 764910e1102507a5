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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/auth/records.h"
#include "platform/cloud/database/commit.h"
#include "platform/cloud/database/detail/connection.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/rules/rules.h"
#include "platform/foundation/error.h"
#include "platform/runtime/subscription.h"

namespace platform {
class Queue;
class World;
}

namespace platform::cloud {

class QueryParams;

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
    OptionalError unkept() const;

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
    // The same for a service that reads and writes many locations at once, by paths it holds parsed: the data
    // at each path, all read at one moment (a key the tree cannot hold finds nothing); and a multi-path update
    // whose values may each stand at several paths (one message copied to a group's members), converted once
    // and shared by them. The update checks every key (once where a path repeats the key of the path before it
    // at the same depth) and is refused whole as above; listeners hear its paths in the order an object of them
    // gives, whatever order they come in.
    using SharedValue = std::shared_ptr<const nlohmann::json>;
    using SharedPuts = std::vector<std::pair<DatabasePath, SharedValue>>;
    std::vector<nlohmann::json> values(const std::vector<DatabasePath>& paths) const;
    OptionalError update(const SharedPuts& puts);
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
    // How many commits have changed the tree so far: a service that keeps a decision the rules made over the
    // tree reads it before asking, and asks again once it has moved. Any thread, no lock.
    uint64_t commitCount() const;

    // ---- for transports ----
    // The serial queue on which transports deliver client messages.
    Queue& queue();
    // A new session for a link; its first answer is the server time.
    // A transport calls both on queue(); with the tree on disk, their answers wait there for the log's sync.
    uint64_t accept(std::shared_ptr<DatabaseServerLink> link);
    void receive(uint64_t session, const ClientMessage& message);
    // The link of session dropped: its listens end and its on-disconnect writes run.
    void drop(uint64_t session);
    size_t sessionCount() const;

private:
    // The sessions, the tree and all the server keeps, with the steps that work on them: defined where only the
    // server's own code sees it, so that a file using the server parses none of it.
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::cloud
