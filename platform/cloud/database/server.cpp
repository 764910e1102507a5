/*
 * Holds a tree of data in memory, logged to disk if so configured, and serves the sessions linked
 * to it. The public methods forward to a State, whose mutex guards the tree, the rules, the
 * sessions and their listens. A client message enters through receive and reaches the handle
 * overload for its type; writes pass through resolve and commit, which swaps in a new root and
 * collects messages in an Outbox. releaseLocked queues these on their links under the lock, or
 * holds them back for a disk sync, and send announces them once the lock is free.
 */
#include "platform/cloud/database/server.h"

#include <algorithm>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/detail/rule_read_recorder.h"
#include "platform/cloud/database/detail/server_state.h"
#include "platform/cloud/database/detail/tree_rule_data.h"
#include "platform/cloud/database/query_params.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace {

Error permissionDenied(const DatabasePath& path) {
    return databaseError(DatabaseError::PermissionDenied, "Permission denied at " + path.text());
}

constexpr int64_t kDefaultMaxWriteBytes = 256 * 1024;
constexpr int64_t kDefaultSnapshotEvery = 5000;

}  // namespace

DatabaseServer::DatabaseServer(World& world) : state_(std::make_unique<State>(world)) {}

DatabaseServer::~DatabaseServer() = default;

// A failed parse travels inside the Result to useRules, which returns its error and leaves the
// rules in force unchanged.
OptionalError DatabaseServer::setRules(const nlohmann::json& rules) { return state_->useRules(RuleSet::parse(rules)); }

OptionalError DatabaseServer::setRules(std::string_view jsonText) {
    // The last argument turns exceptions off, so bad text gives a discarded value, which becomes
    // an ordinary error here.
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) return databaseError(DatabaseError::InvalidArgument, "Invalid rules: not valid JSON");
    return setRules(json);
}

OptionalError DatabaseServer::setRules(const std::vector<RuleFile>& files) {
    return state_->useRules(RuleSet::parse(files));
}

OptionalError DatabaseServer::setRules(RuleSet rules) {
    return state_->useRules(Result<RuleSet>::success(std::move(rules)));
}

void DatabaseServer::setIdentityVerifier(IdentityVerifier verifier) { state_->setIdentityVerifier(std::move(verifier)); }

OptionalError DatabaseServer::unkept() const { return state_->unkept(); }

nlohmann::json DatabaseServer::value(std::string_view path) const { return state_->value(path); }

std::vector<std::pair<std::string, nlohmann::json>> DatabaseServer::window(std::string_view path,
                                                                           const QueryParams& spec) const {
    return state_->window(path, spec);
}

OptionalError DatabaseServer::setValue(std::string_view path, const nlohmann::json& value) {
    return state_->commitWorldSide(path, value, false);
}

OptionalError DatabaseServer::update(std::string_view path, const nlohmann::json& children) {
    return state_->commitWorldSide(path, children, true);
}

std::vector<nlohmann::json> DatabaseServer::values(const std::vector<DatabasePath>& paths) const {
    return state_->values(paths);
}

OptionalError DatabaseServer::update(const SharedPuts& puts) {
    return state_->commitWorldSide(puts);
}

Result<Subscription> DatabaseServer::observeCommits(std::string_view path, CommitObserver observer, CommitsHeard heard) {
    return state_->observeCommits(path, std::move(observer), heard);
}

std::shared_ptr<const RuleData> DatabaseServer::ruleData() const { return state_->ruleData(); }

uint64_t DatabaseServer::commitCount() const { return state_->commitCount(); }

Queue& DatabaseServer::queue() { return state_->queue(); }

uint64_t DatabaseServer::accept(std::shared_ptr<DatabaseServerLink> link) { return state_->accept(std::move(link)); }

void DatabaseServer::receive(uint64_t session, const ClientMessage& message) { state_->receive(session, message); }

void DatabaseServer::drop(uint64_t session) { state_->drop(session); }

size_t DatabaseServer::sessionCount() const { return state_->sessionCount(); }

DatabaseServer::State::State(World& world)
    : world_(world),
      maxWriteBytes_(static_cast<size_t>(positiveSetting(world, "database.maxWriteBytes", kDefaultMaxWriteBytes))),
      queue_(world.makeSerialQueue("cloud.database.server")),
      mutex_(lock_rank::kCloudServer, "DatabaseServer"),
      root_(Node::null()),
      commitObservers_(world) {
    // With any other setting log_ stays empty: commit then skips the append, and releaseLocked has
    // no sync to wait for.
    if (world.setting("database.storage") == "disk") {
        const auto folder = world.dataFolder() / "database";
        const int64_t every = positiveSetting(world, "database.snapshotEvery", kDefaultSnapshotEvery);
        const auto maxFileBytes = positiveSetting(world, "database.maxFileBytes", static_cast<int64_t>(DatabaseLog::kDefaultMaxFileBytes));
        auto opened = DatabaseLog::open(folder, static_cast<uint64_t>(every), static_cast<uint64_t>(maxFileBytes), root_);
        if (opened.ok()) {
            log_ = std::move(*opened.value);
        } else {
            // Served from memory, the tree would show members nothing of what the disk holds, and the run's
            // writes would be acknowledged and lost: nothing is served, and the files stay as they are.
            unkept_ = databaseError(DatabaseError::Unavailable, "The database cannot be kept on disk: " + opened.error->text());
            systemLog("database: cannot keep the tree on disk, serving nothing this run: " + opened.error->text());
        }
    }
}

// Rules, indexes and listens change under one lock, so no commit can run with the new rules and
// the old indexes. The rules are replaced first because the recheck of the listens asks rules_.
OptionalError DatabaseServer::State::useRules(Result<RuleSet> parsed) {
    if (!parsed.ok()) return parsed.error;
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        rules_ = std::move(*parsed.value);
        queries_.setIndexes(rules_.indexes(), root_);
        revokeRefusedListens(outbox);
        releaseLocked(outbox, false);
    }
    send(outbox);
    return std::nullopt;
}

void DatabaseServer::State::setIdentityVerifier(IdentityVerifier verifier) {
    std::lock_guard lock(mutex_);
    verifier_ = std::move(verifier);
}

nlohmann::json DatabaseServer::State::value(std::string_view path) const {
    auto parsed = DatabasePath::parse(path);
    // A path that does not parse reads as JSON null; no error is reported.
    if (!parsed.ok()) return nullptr;
    std::lock_guard lock(mutex_);
    return nodeAt(root_, *parsed.value)->toJson();
}

std::vector<nlohmann::json> DatabaseServer::State::values(const std::vector<DatabasePath>& paths) const {
    std::vector<nlohmann::json> found;
    found.reserve(paths.size());
    // One lock spans the whole loop, so all the values come from the same tree with no commit
    // between them. The value at position i belongs to paths[i].
    std::lock_guard lock(mutex_);
    for (const auto& path : paths) found.push_back(nodeAt(root_, path)->toJson());
    return found;
}

std::vector<std::pair<std::string, nlohmann::json>> DatabaseServer::State::window(std::string_view path,
                                                                           const QueryParams& spec) const {
    std::vector<std::pair<std::string, nlohmann::json>> children;
    auto parsed = DatabasePath::parse(path);
    if (!parsed.ok()) return children;
    std::lock_guard lock(mutex_);
    const NodePtr location = nodeAt(root_, *parsed.value);
    for (auto& key : queries_.windowKeys(*parsed.value, spec, root_)) {
        // The value is read before the next line moves the key away.
        nlohmann::json value = location->child(key)->toJson();
        children.emplace_back(std::move(key), std::move(value));
    }
    return children;
}

// Commits with an empty Caller and the rule check off. That skips mayWrite altogether, so its size
// check does not apply here either.
OptionalError DatabaseServer::State::commitWorldSide(std::string_view path, const nlohmann::json& data, bool merge) {
    Outbox outbox;
    OptionalError error;
    {
        std::lock_guard lock(mutex_);
        const int64_t now = world_.nowMs();
        auto puts = resolve(path, data, now, merge);
        error = puts.ok() ? commit(Caller{}, *puts.value, outbox, false, now, true) : puts.error;
        // Passing false makes a pending log sync happen here, before the caller gets its result,
        // instead of on the queue.
        releaseLocked(outbox, false);
    }
    send(outbox);
    return error;
}

OptionalError DatabaseServer::State::commitWorldSide(const SharedPuts& shared) {
    Outbox outbox;
    OptionalError error;
    {
        std::lock_guard lock(mutex_);
        const int64_t now = world_.nowMs();
        // Differs from the overload above only in how the puts are made; the commit, the release
        // and the sending follow the same steps.
        auto puts = resolveShared(shared, now);
        error = puts.ok() ? commit(Caller{}, *puts.value, outbox, false, now, true) : puts.error;
        releaseLocked(outbox, false);
    }
    send(outbox);
    return error;
}

Result<Subscription> DatabaseServer::State::observeCommits(std::string_view path, CommitObserver observer, CommitsHeard heard) {
    auto location = DatabasePath::parse(path);
    // A bad path fails before any observer is added.
    if (!location.ok()) return Result<Subscription>::failure(*location.error);
    return Result<Subscription>::success(
        commitObservers_.add(std::move(*location.value), heard == CommitsHeard::DevicesOnly, std::move(observer)));
}

std::shared_ptr<const RuleData> DatabaseServer::State::ruleData() const {
    std::lock_guard lock(mutex_);
    return std::make_shared<TreeRuleData>(root_);
}

uint64_t DatabaseServer::State::accept(std::shared_ptr<DatabaseServerLink> link) {
    Outbox outbox;
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        // Ids come from a counter and are not handed out twice, so a late message for a dropped
        // session cannot reach a newer one.
        id = nextSession_++;
        sessions_[id].link = link;
        outbox.emplace_back(link, ServerTimeMessage{world_.nowMs()});
        // False means the time message now waits for a disk sync and sendWaiting will deliver it.
        // The session exists either way, so the id is valid.
        if (!releaseLocked(outbox, true)) return id;
    }
    send(outbox);
    return id;
}

// Must be called without mutex_ held, since it takes the lock itself. An empty token gives no
// claims without asking a verifier.
std::optional<IdTokenClaims> DatabaseServer::State::claimsOf(const std::string& idToken) {
    if (idToken.empty()) return std::nullopt;
    IdentityVerifier verifier;
    {
        std::lock_guard lock(mutex_);
        // The verifier is copied out so that it runs without our lock, and so that
        // setIdentityVerifier may replace it meanwhile.
        verifier = verifier_;
    }
    if (verifier) return verifier(idToken);
    {
        std::lock_guard lock(mutex_);
        // Set before the token is checked, so that from here on revocationsSoFar asks the auth
        // server for its count.
        verifiedByAuthServer_ = true;
    }
    auto checked = world_.shared<AuthServer>().verifyIdToken(idToken);
    return checked.ok() ? std::optional<IdTokenClaims>(*checked.value) : std::nullopt;
}

uint64_t DatabaseServer::State::revocationsSoFar() {
    {
        std::lock_guard lock(mutex_);
        if (!verifiedByAuthServer_) return 0;  // no token of its has been taken, so none can have ended
    }
    return world_.shared<AuthServer>().revocations();
}

// Works in three steps: collect tokens under the lock, verify them without it, then store the
// results under the lock again. Sessions may come, go or change their token during the middle
// step.
void DatabaseServer::State::verifyAgainAfterRevocations(uint64_t revocations) {
    std::map<uint64_t, std::string> tokens;  // by session
    {
        std::lock_guard lock(mutex_);
        // The usual way out: nothing was revoked since the last pass.
        if (revocationsSeen_ == revocations) return;
        for (const auto& [id, session] : sessions_) {
            // With a count of 3, a session whose token was checked at 2 is taken, while one that
            // sent its credentials at 3 is skipped. Sessions without a token have nothing to
            // check.
            if (session.revocationsSeen != revocations && !session.idToken.empty()) tokens.emplace(id, session.idToken);
        }
    }
    std::map<uint64_t, Caller> callers;
    for (const auto& [id, token] : tokens) {
        const auto claims = claimsOf(token);
        // A token that no longer verifies leaves the session connected but with an empty Caller,
        // which the rules then judge as having no identity.
        callers.emplace(id, claims ? Caller{claims->uid, claims->verifiedEmail()} : Caller{});
    }
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        // Takes over the buffer that send put aside, so that its capacity is used again instead of
        // allocating for each message.
        outbox.swap(spareOutbox_);
        for (auto& [id, caller] : callers) {
            auto it = sessions_.find(id);
            // A token checked again counts only while the session still holds it.
            if (it == sessions_.end() || it->second.idToken != tokens.at(id)) continue;
            it->second.caller = std::move(caller);
            it->second.revocationsSeen = revocations;
        }
        // Another thread may have finished with a higher count in the meantime, so the stored
        // count must not go back. The listens are rechecked only after the callers are replaced,
        // because the rules are asked with session.caller.
        revocationsSeen_ = std::max(revocationsSeen_, revocations);
        revokeRefusedListens(outbox);
        if (!releaseLocked(outbox, true)) return;
    }
    send(outbox);
}

void DatabaseServer::State::receive(uint64_t sessionId, const ClientMessage& message) {
    // A password reset ends the tokens issued before it: once it has, every session's token is verified
    // again before anything else is handled, so a token that outlived a takeover writes nothing more and
    // its listens end.
    const uint64_t revocations = revocationsSoFar();
    verifyAgainAfterRevocations(revocations);
    // Identity tokens are verified before our lock is taken: the verifier has locks of its own.
    std::optional<Caller> verified;
    const auto* credentials = std::get_if<CredentialsMessage>(&message);
    if (credentials) {
        const auto claims = claimsOf(credentials->idToken);
        verified.emplace(claims ? Caller{claims->uid, claims->verifiedEmail()} : Caller{});
    }
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        outbox.swap(spareOutbox_);
        auto it = sessions_.find(sessionId);
        // The session may have been dropped while the token was being verified; its message is
        // then ignored.
        if (it == sessions_.end()) return;
        Session& session = it->second;
        if (verified) {
            session.clientId = credentials->clientId;
            session.caller = *verified;
            // The token itself is kept so that verifyAgainAfterRevocations can check it again
            // later.
            session.idToken = credentials->idToken;
            // This count was read before the token was verified. If a revocation fell in between,
            // the stored number is too low and the next message has the token checked again,
            // rather than the revocation being missed.
            session.revocationsSeen = revocations;
            // Listens allowed to the previous caller may be refused to the new one.
            revokeRefusedListens(outbox);
        } else if (!answerRepeatedWrite(session, message, outbox)) {
            // Reached by writes not answered before and by the other message types; the visit
            // picks the handle overload by the message's type.
            std::visit([&](const auto& m) { handle(session, sessionId, m, outbox); }, message);
        }
        if (!releaseLocked(outbox, true)) return;
    }
    send(outbox);
}

void DatabaseServer::State::drop(uint64_t sessionId) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        outbox.swap(spareOutbox_);
        auto it = sessions_.find(sessionId);
        if (it == sessions_.end()) return;
        // The ids are copied first because removeListen erases from the map this loop would be
        // walking.
        std::vector<uint64_t> listens;
        for (const auto& entry : it->second.listens) listens.push_back(entry.first);
        for (uint64_t listenId : listens) removeListen(sessionId, listenId);
        // The session leaves sessions_ before its writes are committed. Its listens had to go
        // first: commit looks up the session of each listen with at(), which throws when the
        // session is missing.
        Session session = std::move(it->second);
        sessions_.erase(it);
        // The session's on-disconnect writes land as one change, each one that the rules still allow.
        const int64_t now = world_.nowMs();
        Puts all;
        for (const auto& write : session.onDisconnect) {
            // The data was stored unresolved, so its placeholders take the time of the drop, not
            // the time of registration.
            auto puts = resolve(write.path.text(), write.data, now, write.kind == OnDisconnectMessage::Kind::Merge);
            // Each write is judged alone against the tree as it stands, without the effect of the
            // others. A refused one is logged and left out while the rest go ahead.
            OptionalError error = puts.ok() ? mayWrite(session.caller, *puts.value, now) : puts.error;
            if (error) {
                systemLog("database: an on-disconnect write at " + write.path.text() + " failed: " + error->text());
            } else {
                all.insert(all.end(), puts.value->begin(), puts.value->end());
            }
        }
        if (!all.empty()) {
            // The rule check is off here because mayWrite has already passed each of these writes.
            if (auto error = commit(session.caller, all, outbox, false, now)) systemLog("database: on-disconnect writes failed: " + error->text());
        }
        releaseLocked(outbox, false);
    }
    send(outbox);
}

size_t DatabaseServer::State::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void DatabaseServer::State::handle(Session&, uint64_t, const CredentialsMessage&, Outbox&) {
    // Handled in receive(), where the token is verified outside our lock.
}

void DatabaseServer::State::handle(Session& session, uint64_t sessionId, const ListenMessage& message, Outbox& outbox) {
    auto path = DatabasePath::parse(message.path);
    auto query = QueryParams::fromJson(message.query);
    // The order matters: allowsListen on the next line uses path.value, which exists only when
    // there is no error so far.
    OptionalError error = unkept_ ? unkept_ : !path.ok() ? path.error : query.error;
    if (!error && !allowsListen(session, {sessionId, message.listenId}, *path.value)) error = permissionDenied(*path.value);
    if (error) {
        outbox.emplace_back(session.link, ListenRevokedMessage{message.listenId, *error});
        return;
    }
    // Filed under the session for both kinds of listen, since rechecks and drop find listens
    // through this map.
    session.listens[message.listenId] = Listen{*path.value, message.query};
    // A listen is followed in one of two places: a range or limit goes to queries_, which answers
    // with a window, and the others go into listenTree_ and get the whole value.
    if (query.value->filtered()) {
        outbox.emplace_back(session.link, queries_.listen(sessionId, message.listenId, *path.value, *query.value, root_));
        return;
    }
    listenTree_.at(*path.value).push_back(ListenKey{sessionId, message.listenId});
    // This first value carries the listen's own id. Later changes come from commit with id 0,
    // because one message may serve several listens of a session.
    outbox.emplace_back(session.link, DataMessage{message.listenId, {{path.value->text(), nodeAt(root_, *path.value)}}});
}

void DatabaseServer::State::handle(Session&, uint64_t sessionId, const UnlistenMessage& message, Outbox&) {
    removeListen(sessionId, message.listenId);
}

// Each write takes the time once: its placeholders become that time and its rules see it as `now`.
void DatabaseServer::State::handle(Session& session, uint64_t, const PutMessage& message, Outbox& outbox) {
    const int64_t now = world_.nowMs();
    // A message that brings its puts already resolved only has them restamped with the current
    // time; otherwise path and data are parsed here.
    auto puts = message.resolved ? Result<Puts>::success(restamp(*message.resolved, now)) : resolve(message.path, message.data, now);
    OptionalError error = puts.ok() ? commit(session.caller, *puts.value, outbox, true, now) : puts.error;
    // Added after the messages of the commit, so a session hears the data its own write changed
    // before the ack.
    answerWrite(session, AckMessage{message.requestId, error, std::nullopt}, outbox);
}

void DatabaseServer::State::handle(Session& session, uint64_t, const MergeMessage& message, Outbox& outbox) {
    const int64_t now = world_.nowMs();
    auto puts = message.resolved ? Result<Puts>::success(restamp(*message.resolved, now))
                                 : resolve(message.path, message.children, now, true);
    OptionalError error = puts.ok() ? commit(session.caller, *puts.value, outbox, true, now) : puts.error;
    answerWrite(session, AckMessage{message.requestId, error, std::nullopt}, outbox);
}

void DatabaseServer::State::handle(Session& session, uint64_t, const CompareAndSetMessage& message, Outbox& outbox) {
    const int64_t now = world_.nowMs();
    auto puts = resolve(message.path, message.data, now);
    auto expected = Node::fromJson(message.expected, 0, kMaxTreeDepth);
    OptionalError error = unkept_ ? unkept_ : !puts.ok() ? puts.error : expected.error;
    if (!error) {
        // receive holds the lock from this read to the commit below, so no other write can slip in
        // between the comparison and the change.
        const NodePtr current = nodeAt(root_, puts.value->front().first);
        if (!Node::equal(current, *expected.value)) {
            // If the client expected 5 and the tree holds 6, it gets DataStale together with the
            // 6, and can run its update again from that value.
            auto stale = databaseError(DatabaseError::DataStale, "The data at " + message.path + " changed");
            answerWrite(session, AckMessage{message.requestId, stale, current->toJson()}, outbox);
            return;
        }
        error = commit(session.caller, *puts.value, outbox, true, now);
    }
    answerWrite(session, AckMessage{message.requestId, error, std::nullopt}, outbox);
}

void DatabaseServer::State::handle(Session& session, uint64_t, const OnDisconnectMessage& message, Outbox& outbox) {
    auto path = DatabasePath::parse(message.path);
    OptionalError error = unkept_ ? unkept_ : path.error;
    if (!error && message.kind == OnDisconnectMessage::Kind::Cancel) {
        // A cancel at a/b removes pending writes at a/b and a/b/c but keeps one at a.
        std::erase_if(session.onDisconnect, [&](const PendingWrite& write) { return path.value->contains(write.path); });
    } else if (!error) {
        // Checked now, as if the link dropped now, so that a write that can never run is refused at once.
        const int64_t now = world_.nowMs();
        auto puts = resolve(message.path, message.data, now, message.kind == OnDisconnectMessage::Kind::Merge);
        error = puts.ok() ? mayWrite(session.caller, *puts.value, now) : puts.error;
        // The raw data is kept, not the puts just checked: drop resolves it anew with the time and
        // the tree of that moment.
        if (!error) session.onDisconnect.push_back(PendingWrite{message.kind, *path.value, message.data});
    }
    // Sent directly rather than through answerWrite, so this answer is not kept in the client's
    // write history.
    outbox.emplace_back(session.link, AckMessage{message.requestId, error, std::nullopt});
}

Result<DatabaseServer::State::Puts> DatabaseServer::State::resolve(std::string_view path, const nlohmann::json& data, int64_t nowMs,
                                                     bool merge) {
    auto parsed = DatabasePath::parse(path);
    if (!parsed.ok()) return Result<Puts>::failure(*parsed.error);
    return merge ? resolveUpdate(*parsed.value, data, nowMs) : resolveSet(*parsed.value, data, nowMs);
}

OptionalError DatabaseServer::State::checkSize(const Puts& puts) const {
    const size_t size = writeSizeBytes(puts, maxWriteBytes_);
    // A size equal to the limit passes: with the default of 262144 bytes, 262144 is accepted and
    // 262145 is refused.
    if (size <= maxWriteBytes_) return std::nullopt;
    // front() must not be called on an empty list, so that case is reported at the root.
    const std::string at = puts.empty() ? "/" : puts.front().first.text();
    return databaseError(DatabaseError::WriteTooLarge, "Write too large at " + at + ": more than the server's limit of " +
                                                           std::to_string(maxWriteBytes_) + " bytes");
}

OptionalError DatabaseServer::State::mayWrite(const Caller& caller, const Puts& puts, int64_t nowMs) const {
    // The size is checked first, so the limit holds even when the rules allow everything.
    if (auto error = checkSize(puts)) return error;
    if (rules_.allowsEverything()) return std::nullopt;
    const TreeRuleData before(root_);
    // The tree as it would be with all the puts applied; root_ itself is not touched. Every put is
    // judged against this same pair of trees, so a multi-path update counts as one change, and one
    // refused path refuses it whole.
    const TreeRuleData after(applyPuts(root_, puts));
    for (const auto& [path, value] : puts) {
        if (!rules_.allows(RuleAccess::Write, {path.keys(), caller.uid, &before, &after, nowMs, caller.email})) {
            return permissionDenied(path);
        }
    }
    return std::nullopt;
}

// Must be called with mutex_ held. Every error is returned before root_ is replaced, so a refused
// write leaves the tree as it was and adds nothing to the outbox.
OptionalError DatabaseServer::State::commit(const Caller& caller, const Puts& puts, Outbox& outbox, bool enforceRules, int64_t nowMs,
                                     bool worldSide) {
    if (unkept_) return unkept_;
    if (enforceRules) {
        if (auto error = mayWrite(caller, puts, nowMs)) return error;
    }
    NodePtr next = applyPuts(root_, puts);
    if (log_) {
        // The log takes the write before the tree does; if the append fails, no session sees a
        // value that was not recorded.
        if (auto error = log_->append(puts, next)) return error;
    }
    // Needs the trees from before and after the change, so it comes before next is moved into
    // root_.
    commitObservers_.record(root_, next, puts, worldSide);
    // The old root stays alive for queries_, which is given both trees.
    const NodePtr previous = std::exchange(root_, std::move(next));
    commits_.fetch_add(1, std::memory_order_release);

    // Listens whose read condition read what changed are checked again first, so that one now refused hears
    // nothing of this change.
    std::vector<DatabasePath> written;
    for (const auto& put : puts) written.push_back(put.first);
    std::vector<ListenKey> dependent;
    for (const auto& [sessionId, listenId] : dependencies_.affectedBy(written)) dependent.push_back({sessionId, listenId});
    recheckListens(dependent, outbox);

    // A commit usually sends each session one message, and the ack follows.
    outbox.reserve(outbox.size() + sessions_.size() + 1);
    // Runs after the recheck, so a listen that was just revoked gets no window. The lookup with
    // at() relies on removeListen having cleared queries_ for each session that has gone.
    queries_.committed(previous, root_, puts, [&](uint64_t sessionId, WindowMessage message) {
        outbox.emplace_back(sessions_.at(sessionId).link, std::move(message));
    });

    // Each session hears each change once: the value at the written path where one of its listens covers it,
    // else the value at each of its listened locations below the written path.
    std::map<uint64_t, std::vector<DataMessage::Put>> updates;
    std::map<uint64_t, std::set<DatabasePath>> sent;
    auto add = [&](uint64_t sessionId, const DatabasePath& path) {
        // Two listens of one session at the same place, or two puts reaching the same location,
        // would otherwise send its value twice.
        if (!sent[sessionId].insert(path).second) return;
        // The value is read from the new root, so it shows the result of all the puts and not just
        // the one being walked.
        updates[sessionId].push_back(DataMessage::Put{path.text(), nodeAt(root_, path)});
    };
    for (const auto& [path, value] : puts) {
        // For a write at a/b, a session listening at a gets the value of a/b, and one listening at
        // a/b/c gets only a/b/c. A session with both listens gets only a/b, which already contains
        // c.
        std::set<uint64_t> covering;
        listenTree_.forEachOnPath(path, [&](size_t, std::vector<ListenKey>& keys) {
            for (const auto& key : keys) covering.insert(key.session);
            return true;
        });
        for (uint64_t sessionId : covering) add(sessionId, path);
        listenTree_.forEachBelow(path, [&](const DatabasePath& below, std::vector<ListenKey>& keys) {
            for (const auto& key : keys) {
                if (!covering.contains(key.session)) add(key.session, below);
            }
        });
    }
    for (auto& [sessionId, list] : updates) {
        // One message carries all of a session's changes, so a multi-path update arrives as a
        // whole.
        outbox.emplace_back(sessions_.at(sessionId).link, DataMessage{0, std::move(list)});
    }
    return std::nullopt;
}

// Besides answering, keeps dependencies_ up to date for this listen, so each call replaces or
// removes what an earlier call recorded.
bool DatabaseServer::State::allowsListen(const Session& session, const ListenKey& listen, const DatabasePath& path) {
    const ListenDependencies::Key key{listen.session, listen.listenId};
    if (rules_.allowsEverything()) {
        // No condition is evaluated here, so no later write can change the answer.
        dependencies_.remove(key);
        return true;
    }
    const TreeRuleData data(root_);
    // Notes the paths the read condition looks at. If the condition for rooms/1 reads members/1, a
    // later commit that writes members/1 finds this listen through dependencies_ and checks it
    // again.
    const RuleReadRecorder recorder(data);
    // A read changes nothing, so there is no tree from after the change to pass.
    const bool allowed = rules_.allows(RuleAccess::Read, {path.keys(), session.caller.uid, &recorder, nullptr, world_.nowMs(), session.caller.email});
    if (allowed) {
        dependencies_.set(key, recorder.paths());
    } else {
        dependencies_.remove(key);
    }
    return allowed;
}

void DatabaseServer::State::revokeRefusedListens(Outbox& outbox) {
    // Gathered into a list first, because rechecking may erase listens from the maps walked here.
    std::vector<ListenKey> all;
    for (const auto& [sessionId, session] : sessions_) {
        for (const auto& entry : session.listens) all.push_back({sessionId, entry.first});
    }
    recheckListens(all, outbox);
}

void DatabaseServer::State::recheckListens(const std::vector<ListenKey>& listens, Outbox& outbox) {
    for (const auto& key : listens) {
        auto session = sessions_.find(key.session);
        // Keys that no longer name a live session or listen are passed over.
        if (session == sessions_.end()) continue;
        auto listen = session->second.listens.find(key.listenId);
        if (listen == session->second.listens.end()) continue;
        // A copy, not a reference: removeListen destroys the listen that holds the path.
        const DatabasePath path = listen->second.path;
        if (allowsListen(session->second, key, path)) continue;
        // Answered once: the client cancels its listeners, and a listen allowed again later is made anew.
        outbox.emplace_back(session->second.link, ListenRevokedMessage{key.listenId, permissionDenied(path)});
        removeListen(key.session, key.listenId);
    }
}

// Takes a listen out of all the places that know it: the session, dependencies_, queries_ and
// listenTree_. They must change together, or commit would go on sending to a listen that has
// ended. An unknown id does nothing.
void DatabaseServer::State::removeListen(uint64_t sessionId, uint64_t listenId) {
    auto session = sessions_.find(sessionId);
    if (session == sessions_.end()) return;
    auto listen = session->second.listens.find(listenId);
    if (listen == session->second.listens.end()) return;
    const DatabasePath path = listen->second.path;
    session->second.listens.erase(listen);
    dependencies_.remove({sessionId, listenId});
    queries_.unlisten(sessionId, listenId);
    // A filtered listen was not put in this tree, so the list may be missing or may hold only
    // other listens; the erase then removes nothing.
    if (auto* keys = listenTree_.find(path)) {
        std::erase(*keys, ListenKey{sessionId, listenId});
        // Empty lists are removed, so the tree does not keep an entry for each location that was
        // ever listened to.
        if (keys->empty()) listenTree_.erase(path);
    }
}

void DatabaseServer::State::answerWrite(Session& session, AckMessage ack, Outbox& outbox) {
    // The history belongs to the client id and not to the session, and drop leaves it in place, so
    // a client that reconnects under the same id still finds its answers. Without a client id
    // nothing is kept.
    if (!session.clientId.empty()) {
        WriteHistory& history = histories_[session.clientId];
        history.lastRequestId = std::max(history.lastRequestId, ack.requestId);
        history.answers[ack.requestId] = ack;
        if (history.answers.size() > kKeptAnswers) history.answers.erase(history.answers.begin());
    }
    outbox.emplace_back(session.link, std::move(ack));
}

// Keeps a write that is sent again from being applied twice. It relies on a client's request ids
// rising from one write to the next.
bool DatabaseServer::State::answerRepeatedWrite(Session& session, const ClientMessage& message, Outbox& outbox) {
    std::optional<uint64_t> requestId;
    if (const auto* put = std::get_if<PutMessage>(&message)) requestId = put->requestId;
    if (const auto* merge = std::get_if<MergeMessage>(&message)) requestId = merge->requestId;
    if (const auto* cas = std::get_if<CompareAndSetMessage>(&message)) requestId = cas->requestId;
    if (!requestId || session.clientId.empty()) return false;
    auto history = histories_.find(session.clientId);
    // With 7 as the last answered id, 8 is new and goes on to its handler, while 5 counts as a
    // repeat and is answered from the history.
    if (history == histories_.end() || *requestId > history->second.lastRequestId) return false;
    auto answer = history->second.answers.find(*requestId);
    // An answer no longer kept is replaced by an ack without an error.
    outbox.emplace_back(session.link, answer != history->second.answers.end() ? answer->second
                                                                                : AckMessage{*requestId, std::nullopt, std::nullopt});
    return true;
}

// Called with mutex_ held, as the last step under the lock. True means the messages are on their
// links and the caller must call send after unlocking; false means they moved to waiting_ and
// sendWaiting will deliver them.
bool DatabaseServer::State::releaseLocked(Outbox& outbox, bool onQueue) {
    // Messages also have to wait when the log is synced but older ones are still in waiting_, or
    // they would overtake them.
    if (log_ && (log_->unsynced() || !waiting_.empty())) {
        if (onQueue) {
            // Behind whatever already waits, so that each link hears its messages in order.
            waiting_.insert(waiting_.end(), std::make_move_iterator(outbox.begin()), std::make_move_iterator(outbox.end()));
            outbox.clear();
            // One queued run serves everything that gathers before it starts: three writes
            // arriving by then share a single sync.
            if (!sendWaitingQueued_) {
                sendWaitingQueued_ = true;
                queue_->async([this] { sendWaiting(); });
            }
            return false;
        }
        if (auto error = log_->sync()) systemLog("database: cannot sync the log: " + error->text());
        // The waiting messages are older, so they go in front. A sendWaiting that is already
        // queued may then find nothing left to send.
        outbox.insert(outbox.begin(), std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
        waiting_.clear();
    }
    queueLocked(outbox);
    return true;
}

// Done under the lock so that each link receives its messages in the order of the commits. Only
// the message is moved out; the link stays in the outbox for send to announce.
void DatabaseServer::State::queueLocked(Outbox& outbox) {
    for (auto& [link, message] : outbox) link->queue(std::move(message));
}

void DatabaseServer::State::sendWaiting() {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock, before the messages are taken, so anything that has to wait
        // after this run queues a new one.
        sendWaitingQueued_ = false;
        if (auto error = log_->sync()) systemLog("database: cannot sync the log: " + error->text());
        outbox.swap(waiting_);
        queueLocked(outbox);
    }
    send(outbox);
}

// Must be called without mutex_ held: it takes the lock itself at the end, and announcing to links
// and observers under it would run their code inside our lock.
void DatabaseServer::State::send(Outbox& outbox) {
    for (auto& [link, message] : outbox) link->announce();
    // Lets go of the links before the lock is taken, but keeps the vector's capacity for the swap
    // below.
    outbox.clear();
    // What commit recorded is announced here, so when messages had to wait for a sync, the
    // announcement that goes with them comes after it too.
    commitObservers_.announce();
    std::lock_guard lock(mutex_);
    // The larger of the two buffers is kept for the next call; it was emptied above, so whoever
    // takes it starts with no messages.
    if (outbox.capacity() > spareOutbox_.capacity()) outbox.swap(spareOutbox_);
}

}  // namespace platform::cloud
