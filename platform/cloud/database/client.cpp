#include "platform/cloud/database/client.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/detail/local_connection.h"
#include "platform/cloud/database/detail/update.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace {

const DatabasePath kInfoPath(std::vector<std::string>{kInfoKey});

// The request with id in requests (kept in id order), or end().
template <class Requests>
auto findRequest(Requests& requests, uint64_t id) {
    auto it = std::lower_bound(requests.begin(), requests.end(), id, [](const auto& r, uint64_t wanted) { return r.id < wanted; });
    return it != requests.end() && it->id == id ? it : requests.end();
}

// The path of a window's put, read as DatabasePath::parse reads it. Puts are at the children of the listen's
// location (already checked), so one written as "/<location's keys>/<key>" costs only the check of its last key.
Result<DatabasePath> windowPutPath(std::string_view text, const DatabasePath& location) {
    std::string_view rest = text;
    bool under = location.size() < kMaxPathDepth;
    for (size_t i = 0; under && i < location.size(); ++i) {
        const std::string& key = location.key(i);
        under = rest.size() > key.size() && rest[0] == '/' && rest.substr(1, key.size()) == key;
        if (under) rest.remove_prefix(key.size() + 1);
    }
    if (under && rest.size() > 1 && rest[0] == '/') {
        const std::string_view key = rest.substr(1);
        if (key.find('/') == std::string_view::npos && !validateKey(key)) {
            return Result<DatabasePath>::success(location.child(std::string(key)));
        }
    }
    return DatabasePath::parse(text);
}

Error readOnlyInfo() { return databaseError(DatabaseError::InvalidArgument, "The .info node is read-only"); }

}  // namespace

DatabaseClient::DatabaseClient(Device& device)
    : device_(device),
      address_(device.world().setting("database.address", "https://tandivo-database.local")),
      jsonWire_(device.world().setting("database.wire") == "json"),
      maxUnsentBytes_(static_cast<uint64_t>(
          positiveSetting(device.world(), "database.maxUnsentBytes", DatabaseClientCache::kDefaultMaxUnsentBytes))),
      maxCacheBytes_(static_cast<uint64_t>(
          positiveSetting(device.world(), "database.maxCacheBytes", DatabaseClientCache::kDefaultMaxCacheBytes))),
      clientId_(media::crypto::hex(media::crypto::randomBytes(device.world(), 12))),
      mutex_(lock_rank::kCloudClient, "DatabaseClient"),
      confirmed_(Node::null()),
      view_(Node::null()),
      registry_([this](const ClientMessage& message) { sendLocked(message); }),
      pushKeys_(device.world()) {
    confirmed_ = nodeWithValueAt(confirmed_, kInfoPath.child("connected"), Node::boolean(false));
    confirmed_ = nodeWithValueAt(confirmed_, kInfoPath.child("serverTimeOffset"), Node::integer(0));
    view_ = confirmed_;
    registry_.markSynced(kInfoPath);
    // The saved session is read before the first link: requests kept from an earlier run were made as the
    // member, and sent before the session is back they would go as nobody and be refused for good.
    device.shared<AuthClient>();
}

DatabaseClient::~DatabaseClient() {
    reachability_.reset();
    credentials_.reset();
    std::shared_ptr<DatabaseConnection> connection;
    {
        std::lock_guard lock(mutex_);
        saveCacheLocked();
        connection = std::move(connection_);
        registry_.silenceAll();
    }
    if (connection) connection->close();
}

// ---- public operations ----

DatabaseReference DatabaseClient::reference(std::string_view path) {
    auto parsed = DatabasePath::parse(path, true);
    if (!parsed.ok()) return DatabaseReference(weak_from_this(), DatabasePath(), parsed.error);
    return DatabaseReference(weak_from_this(), *parsed.value, std::nullopt);
}

OptionalError DatabaseClient::setPersistenceEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    if (used_ && enabled != persistence_)
        return databaseError(DatabaseError::PersistenceLocked, "Offline persistence can only be changed before the database is first used");
    persistence_ = enabled;
    return std::nullopt;
}

bool DatabaseClient::persistenceEnabled() const {
    std::lock_guard lock(mutex_);
    return persistence_;
}

std::string DatabaseClient::pushKey() {
    std::lock_guard lock(mutex_);
    startLocked();
    return pushKeys_.next(serverNowLocked());
}

void DatabaseClient::post(std::function<void()> fn) {
    DeviceScope scope(device_);
    device_.mainQueue().async(std::move(fn));
}

void DatabaseClient::postLocked(Deliveries& deliveries) {
    if (deliveries.empty()) return;
    post([batch = std::move(deliveries)] {
        for (const auto& deliver : batch) deliver();
    });
    deliveries.clear();
}

ObserverHandle DatabaseClient::observe(const DatabasePath& path, const QueryParams& spec, DatabaseEventType type,
                                       EventCallback callback, CancelCallback cancel, bool once) {
    ObserverHandle handle;
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        startLocked();
        handle = registry_.add(path, spec, type, std::move(callback), std::move(cancel), once, readerLocked(), deliveries);
        postLocked(deliveries);
    }
    return handle;
}

void DatabaseClient::removeObserver(const DatabasePath& path, ObserverHandle handle) {
    std::lock_guard lock(mutex_);
    registry_.remove(path, handle);
}

void DatabaseClient::removeAllObservers(const DatabasePath& path) {
    std::lock_guard lock(mutex_);
    registry_.removeAll(path);
}

void DatabaseClient::keepSynced(const DatabasePath& path, bool keep) {
    std::lock_guard lock(mutex_);
    startLocked();
    registry_.keepSynced(path, keep);
}

void DatabaseClient::set(const DatabasePath& path, const nlohmann::json& value, WriteCompletion completion) {
    write(path, std::move(completion), [&](int64_t now, auto* stamps) { return resolveSet(path, value, now, stamps); },
          [&](uint64_t id, auto resolved) -> ClientMessage { return PutMessage{id, path.text(), value, std::move(resolved)}; });
}

void DatabaseClient::update(const DatabasePath& path, const nlohmann::json& children, WriteCompletion completion) {
    write(path, std::move(completion), [&](int64_t now, auto* stamps) { return resolveUpdate(path, children, now, stamps); },
          [&](uint64_t id, auto resolved) -> ClientMessage { return MergeMessage{id, path.text(), children, std::move(resolved)}; });
}

template <class Resolve, class Message>
void DatabaseClient::write(const DatabasePath& path, WriteCompletion completion, Resolve resolve, Message message) {
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        startLocked();
        // The JSON wire carries only the JSON, so only an in-process link gets the resolution and its timestamps.
        std::vector<DatabasePath> timestamps;
        auto puts = path.isInfo() ? Result<NodePuts>::failure(readOnlyInfo())
                                  : resolve(serverNowLocked(), jsonWire_ ? nullptr : &timestamps);
        if (!puts.ok()) {
            writeFailedLocked(*puts.error, std::move(completion), path, deliveries);
        } else {
            const uint64_t id = nextId_++;
            auto resolved = jsonWire_ ? nullptr : std::make_shared<const ResolvedWrite>(ResolvedWrite{*puts.value, std::move(timestamps)});
            // A set at or above a transaction's location aborts it.
            if (addRequestLocked(Request{id, message(id, std::move(resolved)), path, *puts.value, std::move(completion), 0}, deliveries))
                abortTransactionsLocked(*puts.value, deliveries);
        }
        postLocked(deliveries);
    }
}

void DatabaseClient::onDisconnect(OnDisconnectMessage::Kind kind, const DatabasePath& path, const nlohmann::json& data,
                                  WriteCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        startLocked();
        OptionalError error = path.isInfo() ? OptionalError(readOnlyInfo()) : std::nullopt;
        if (!error && kind == OnDisconnectMessage::Kind::Set) error = resolveSet(path, data, 0).error;
        if (!error && kind == OnDisconnectMessage::Kind::Merge) error = resolveUpdate(path, data, 0).error;
        if (error) {
            writeFailedLocked(*error, std::move(completion), path, deliveries);
        } else {
            const uint64_t id = nextId_++;
            addRequestLocked(Request{id, OnDisconnectMessage{id, kind, path.text(), data}, path, {}, std::move(completion), 0},
                             deliveries);
        }
        postLocked(deliveries);
    }
}

void DatabaseClient::transaction(const DatabasePath& path, TransactionUpdate update, TransactionCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        startLocked();
        if (path.isInfo()) {
            if (completion) {
                deliveries.push_back([completion, path] { completion(readOnlyInfo(), false, DataSnapshot(path, Node::null())); });
            }
        } else {
            const uint64_t id = nextId_++;
            transactions_[id] = Transaction{id, path, std::move(update), std::move(completion), 0, 0};
            auto& queue = transactionQueues_[path];
            queue.push_back(id);
            if (queue.size() == 1) scheduleTransactionStepLocked(path, std::nullopt);
        }
        postLocked(deliveries);
    }
}

// ---- link ----

void DatabaseClient::startLocked() {
    if (used_) return;
    used_ = true;
    if (persistence_) restoreLocked();
    auto weak = weak_from_this();
    reachability_ = device_.observeReachability([weak](bool reachable) {
        if (auto self = weak.lock()) self->reachabilityChanged(reachable);
    });
    // A session restored at start may appear later: until a member is seen, the cache is taken as theirs.
    if (const std::string member = device_.credentials().get().userId; !member.empty()) cacheMember_ = member;
    credentials_ = device_.credentials().observe([weak](const CredentialsValue&) {
        if (auto self = weak.lock()) self->credentialsChanged();
    });
    connectLocked();
}

void DatabaseClient::connectLocked() {
    if (connection_ || !device_.reachable()) return;
    // Signed in without a token to rely on (a session restored offline, or one whose renewal is due): the
    // listens and writes would go as nobody and be refused for good. The link waits for the renewed token,
    // whose arrival changes the credentials and brings us back here.
    const CredentialsValue credentials = device_.credentials().get();
    if (credentials.awaitsIdToken(device_.world().nowMs())) return;
    const uint64_t generation = ++generation_;
    auto weak = weak_from_this();
    connection_ = DatabaseLocalConnection::open(
        device_.world().shared<DatabaseServer>(), device_,
        [weak, generation](ServerMessage message) {
            if (auto self = weak.lock()) self->receive(generation, std::move(message));
        },
        jsonWire_);
    sendLocked(CredentialsMessage{clientId_, credentials.userId, credentials.idToken});
    registry_.resendListens();
    for (const auto& request : requests_) sendLocked(request.message);
}

void DatabaseClient::disconnectLocked(Deliveries& deliveries) {
    if (!connection_) return;
    connection_->close();
    connection_.reset();
    setInfoLocked("connected", Node::boolean(false), deliveries);
}

void DatabaseClient::sendLocked(const ClientMessage& message) {
    if (connection_) connection_->send(message);
}

void DatabaseClient::reachabilityChanged(bool reachable) {
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        if (reachable) {
            connectLocked();
        } else {
            disconnectLocked(deliveries);
        }
        postLocked(deliveries);
    }
}

void DatabaseClient::credentialsChanged() {
    const CredentialsValue credentials = device_.credentials().get();
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        if (cacheMember_ && *cacheMember_ != credentials.userId) forgetPreviousMemberLocked();
        if (cacheMember_ || !credentials.userId.empty()) cacheMember_ = credentials.userId;
        if (!connection_) {
            connectLocked();  // the renewed token may be what the link was waiting for
        } else if (credentials.awaitsIdToken(device_.world().nowMs())) {
            disconnectLocked(deliveries);  // nothing more goes out as the previous identity
        } else {
            sendLocked(CredentialsMessage{clientId_, credentials.userId, credentials.idToken});
        }
        postLocked(deliveries);
    }
}

void DatabaseClient::forgetPreviousMemberLocked() {
    // Only the locations listened to now keep their data: the server rechecks those listens under the new
    // credentials and revokes the ones now refused, while nothing else would ever be asked for again.
    NodePtr kept = Node::null()->withChild(kInfoKey, nodeAt(confirmed_, kInfoPath));
    for (const auto& path : registry_.listenedPaths()) kept = nodeWithValueAt(kept, path, nodeAt(confirmed_, path));
    confirmed_ = kept;
    registry_.forgetRestored();
    registry_.markSynced(kInfoPath);  // the client's own node, known whole from the start
    view_ = confirmed_;
    for (const auto& request : requests_) {
        for (const auto& [written, value] : request.puts) view_ = nodeWithValueAt(view_, written, viewAtLocked(written));
    }
    saveCacheLocked();
}

void DatabaseClient::receive(uint64_t generation, ServerMessage message) {
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        if (generation != generation_ || !connection_) return;
        std::visit([&](const auto& m) { handleLocked(m, deliveries); }, message);
        postLocked(deliveries);
    }
}

void DatabaseClient::handleLocked(const ServerTimeMessage& message, Deliveries& deliveries) {
    serverOffsetMs_ = message.serverTimeMs - device_.nowMs();
    setInfoLocked("serverTimeOffset", Node::integer(serverOffsetMs_), deliveries);
    setInfoLocked("connected", Node::boolean(true), deliveries);
}

void DatabaseClient::handleLocked(const DataMessage& message, Deliveries& deliveries) {
    NodePuts puts;
    for (const auto& put : message.puts) {
        auto path = DatabasePath::parse(put.path);
        if (!path.ok() || !put.data) {
            systemLog("database: ignoring unreadable data from the server at " + put.path);
            return;
        }
        puts.emplace_back(*path.value, put.data);
    }
    confirmed_ = applyPuts(confirmed_, puts);
    if (message.listenId != 0) registry_.answered(message.listenId);
    std::vector<DatabasePath> changed;
    for (const auto& put : puts) changed.push_back(put.first);
    refreshLocked(changed, deliveries);
    scheduleCacheSaveLocked();
}

void DatabaseClient::handleLocked(const WindowMessage& message, Deliveries& deliveries) {
    const DatabasePath* listened = registry_.listenPath(message.listenId);
    if (!listened) return;  // a listen that ended meanwhile
    const DatabasePath& location = *listened;
    NodePuts puts;
    puts.reserve(message.puts().size());
    for (const auto& put : message.puts()) {
        auto path = windowPutPath(put.path, location);
        if (!path.ok() || path.value->isRoot() || !put.data) {
            systemLog("database: ignoring an unreadable window from the server at " + put.path);
            return;
        }
        puts.emplace_back(std::move(*path.value), put.data);
    }
    std::vector<std::string_view> entered;
    entered.reserve(puts.size());
    for (const auto& put : puts) entered.push_back(put.first.key(put.first.size() - 1));
    if (!registry_.windowReceived(message.listenId, message.first, entered, message.left())) return;
    confirmed_ = applyPuts(confirmed_, puts);
    std::vector<DatabasePath> changed;
    changed.reserve(puts.size() + message.left().size());
    for (const auto& key : message.left()) changed.push_back(location.child(key));
    for (auto& put : puts) changed.push_back(std::move(put.first));  // the puts are applied: their paths can go
    // A first window replaces what the listen's view showed, so that view is refreshed whole; the other views
    // of the location hear only the children the window brought, not a change of the whole location, which
    // would have a view of the location held whole compare every child it holds.
    refreshLocked(changed, deliveries, message.first ? message.listenId : 0);
    scheduleCacheSaveLocked();
}

void DatabaseClient::handleLocked(const ListenRevokedMessage& message, Deliveries& deliveries) {
    registry_.revoked(message.listenId, message.error, deliveries);
}

void DatabaseClient::handleLocked(const AckMessage& message, Deliveries& deliveries) {
    auto it = findRequest(requests_, message.requestId);
    if (it == requests_.end()) return;  // a transaction aborted meanwhile
    Request request = takeRequestLocked(it);
    requestAnsweredLocked(request);
    std::vector<DatabasePath> changed;
    for (const auto& put : request.puts) changed.push_back(put.first);

    if (request.transactionId != 0) {
        auto tx = transactions_.find(request.transactionId);
        if (tx == transactions_.end()) return;
        tx->second.requestId = 0;
        refreshLocked(changed, deliveries, 0, true);
        const bool stale = message.error && message.error->domain == kDatabaseErrorDomain &&
                           message.error->code == static_cast<int>(DatabaseError::DataStale) && message.current;
        if (!stale) {
            finishTransactionLocked(tx->first, message.error, !message.error,
                                    message.error ? viewAtLocked(request.path) : request.puts.front().second, deliveries);
            return;
        }
        auto current = Node::fromJson(*message.current, 0, kMaxTreeDepth);
        const NodePtr currentNode = current.ok() ? *current.value : Node::null();
        if (++tx->second.retries > kMaxTransactionRetries) {
            finishTransactionLocked(tx->first, databaseError(DatabaseError::MaxRetries, "The transaction kept conflicting"), false,
                                    currentNode, deliveries);
            return;
        }
        const uint64_t transactionId = tx->first;
        post([weak = weak_from_this(), transactionId, currentNode] {
            if (auto self = weak.lock()) self->runTransactionStep(transactionId, currentNode);
        });
        return;
    }
    refreshLocked(changed, deliveries, 0, true);
    if (request.completion) {
        deliveries.push_back([completion = std::move(request.completion), error = message.error,
                              ref = DatabaseReference(weak_from_this(), request.path, std::nullopt)] { completion(error, ref); });
    }
}

// ---- requests and transactions ----

bool DatabaseClient::addRequestLocked(Request request, Deliveries& deliveries) {
    std::vector<DatabasePath> changed;
    for (const auto& put : request.puts) changed.push_back(put.first);
    // Kept on disk before it leaves, so that a restart finds every request whose answer it has not seen.
    if (disk_ && request.transactionId == 0) {
        auto key = disk_->requestMade(request.message);
        if (!key.ok()) {
            writeFailedLocked(*key.error, std::move(request.completion), request.path, deliveries);
            return false;
        }
        request.savedKey = *key.value;
        scheduleJournalSyncLocked();
    }
    pending_.add(request.id, request.puts);
    requests_.push_back(std::move(request));
    // Before it leaves too where the journal could not take it and the list is written anew with it.
    compactRequestsIfDueLocked();
    sendLocked(requests_.back().message);
    refreshLocked(changed, deliveries);
    return true;
}

void DatabaseClient::writeFailedLocked(const Error& error, WriteCompletion completion, const DatabasePath& path,
                                       Deliveries& deliveries) {
    if (!completion) return;
    deliveries.push_back([completion = std::move(completion), error, ref = DatabaseReference(weak_from_this(), path, std::nullopt)] {
        completion(error, ref);
    });
}

void DatabaseClient::abortTransactionsLocked(const NodePuts& puts, Deliveries& deliveries) {
    std::vector<uint64_t> aborted;
    for (const auto& [id, tx] : transactions_) {
        for (const auto& put : puts) {
            if (put.first.contains(tx.path)) {
                aborted.push_back(id);
                break;
            }
        }
    }
    for (uint64_t id : aborted) {
        const DatabasePath path = transactions_.at(id).path;
        finishTransactionLocked(id, databaseError(DatabaseError::WriteCanceled, "A set at " + path.text() + " aborted the transaction"),
                                false, viewAtLocked(path), deliveries);
    }
}

void DatabaseClient::finishTransactionLocked(uint64_t transactionId, const OptionalError& error, bool committed,
                                             const NodePtr& value, Deliveries& deliveries) {
    auto it = transactions_.find(transactionId);
    if (it == transactions_.end()) return;
    Transaction tx = std::move(it->second);
    transactions_.erase(it);
    if (tx.requestId != 0) {
        if (auto request = findRequest(requests_, tx.requestId); request != requests_.end()) {
            takeRequestLocked(request);
            refreshLocked({tx.path}, deliveries);
        }
    }
    if (tx.completion) {
        deliveries.push_back([completion = std::move(tx.completion), error, committed, snapshot = DataSnapshot(tx.path, value)] {
            completion(error, committed, snapshot);
        });
    }
    auto& queue = transactionQueues_[tx.path];
    std::erase(queue, transactionId);
    if (queue.empty()) {
        transactionQueues_.erase(tx.path);
        return;
    }
    // The next transaction starts from what this one committed, unless the location is synced anyway.
    const bool useCommitted = committed && !isCompleteLocked(tx.path);
    scheduleTransactionStepLocked(tx.path, useCommitted ? std::optional<NodePtr>(value) : std::nullopt);
}

void DatabaseClient::scheduleTransactionStepLocked(const DatabasePath& path, std::optional<NodePtr> base) {
    auto queue = transactionQueues_.find(path);
    if (queue == transactionQueues_.end() || queue->second.empty()) return;
    const uint64_t transactionId = queue->second.front();
    post([weak = weak_from_this(), transactionId, base] {
        if (auto self = weak.lock()) self->runTransactionStep(transactionId, base);
    });
}

void DatabaseClient::runTransactionStep(uint64_t transactionId, std::optional<NodePtr> base) {
    nlohmann::json current;
    TransactionUpdate update;
    {
        std::lock_guard lock(mutex_);
        auto it = transactions_.find(transactionId);
        if (it == transactions_.end()) return;
        current = (base ? *base : viewAtLocked(it->second.path))->toJson();
        update = it->second.update;
    }
    // The update step is the application's code: it runs with no lock held.
    const std::optional<nlohmann::json> next = update ? update(current) : std::nullopt;
    {
        std::lock_guard lock(mutex_);
        Deliveries deliveries;
        auto it = transactions_.find(transactionId);
        if (it == transactions_.end()) return;  // aborted while the step ran
        Transaction& tx = it->second;
        auto seen = Node::fromJson(current, 0, kMaxTreeDepth);
        const NodePtr seenNode = seen.ok() ? *seen.value : Node::null();
        if (!next) {
            finishTransactionLocked(transactionId, std::nullopt, false, seenNode, deliveries);
        } else if (auto puts = resolveSet(tx.path, *next, serverNowLocked()); !puts.ok()) {
            finishTransactionLocked(transactionId, puts.error, false, seenNode, deliveries);
        } else {
            const uint64_t id = nextId_++;
            tx.requestId = id;
            addRequestLocked(Request{id, CompareAndSetMessage{id, tx.path.text(), current, *next}, tx.path, *puts.value, nullptr,
                                     transactionId},
                             deliveries);
        }
        postLocked(deliveries);
    }
}

// ---- views, listens and events ----

void DatabaseClient::setInfoLocked(const std::string& key, NodePtr value, Deliveries& deliveries) {
    const DatabasePath path = kInfoPath.child(key);
    confirmed_ = nodeWithValueAt(confirmed_, path, value);
    refreshLocked({path}, deliveries);
}

DatabaseClient::Request DatabaseClient::takeRequestLocked(std::deque<Request>::iterator it) {
    Request request = std::move(*it);
    requests_.erase(it);
    pending_.remove(request.id, request.puts);
    return request;
}

NodePtr DatabaseClient::viewAtLocked(const DatabasePath& path, const NodePtr* base) const {
    NodePtr region = base ? *base : nodeAt(confirmed_, path);
    for (uint64_t id : pending_.touching(path)) {
        for (const auto& [written, value] : findRequest(requests_, id)->puts) {
            if (written.contains(path)) {
                region = nodeAt(value, path, written.size());
            } else if (path.contains(written)) {
                region = nodeWithValueAt(region, written, value, path.size());
            }
        }
    }
    return region;
}

bool DatabaseClient::isCompleteLocked(const DatabasePath& path) const {
    // A pending write that replaces the whole location determines it too.
    return registry_.synced(path) || pending_.covers(path);
}

int64_t DatabaseClient::serverNowLocked() const { return device_.nowMs() + serverOffsetMs_; }

// ---- offline persistence ----

void DatabaseClient::restoreLocked() {
    disk_ = std::make_unique<DatabaseClientCache>(device_.libraryFolder() / "database", maxUnsentBytes_, maxCacheBytes_);
    DatabaseClientCache::Saved saved = disk_->load();
    confirmed_ = saved.cache->withChild(kInfoKey, nodeAt(confirmed_, kInfoPath));
    for (const auto& path : saved.complete) registry_.markSynced(path);
    for (const auto& window : saved.windows) registry_.windows().restore(window);
    for (auto& kept : saved.requests) {
        const uint64_t id = nextId_++;
        Request request{id, std::move(kept.message), DatabasePath(), {}, nullptr, 0, kept.key};
        Result<NodePuts> puts = Result<NodePuts>::success({});
        std::string pathText;
        if (auto* put = std::get_if<PutMessage>(&request.message)) {
            put->requestId = id;
            pathText = put->path;
        } else if (auto* merge = std::get_if<MergeMessage>(&request.message)) {
            merge->requestId = id;
            pathText = merge->path;
        } else if (auto* onDisconnect = std::get_if<OnDisconnectMessage>(&request.message)) {
            onDisconnect->requestId = id;
            pathText = onDisconnect->path;
        } else {
            continue;  // only writes and on-disconnect requests are saved
        }
        auto path = DatabasePath::parse(pathText);
        if (!path.ok()) continue;
        request.path = *path.value;
        if (auto* put = std::get_if<PutMessage>(&request.message)) puts = resolveSet(request.path, put->data, serverNowLocked());
        if (auto* merge = std::get_if<MergeMessage>(&request.message)) puts = resolveUpdate(request.path, merge->children, serverNowLocked());
        if (!puts.ok()) continue;
        request.puts = std::move(*puts.value);
        pending_.add(request.id, request.puts);
        requests_.push_back(std::move(request));
    }
    view_ = viewAtLocked(DatabasePath());
}

void DatabaseClient::requestAnsweredLocked(const Request& request) {
    if (!disk_ || request.savedKey == 0) return;
    disk_->requestAnswered(request.savedKey);
    compactRequestsIfDueLocked();
}

void DatabaseClient::scheduleJournalSyncLocked() {
    if (journalSyncScheduled_) return;
    journalSyncScheduled_ = true;
    // Once for the requests made until it runs, as the server syncs its log once for the writes it answers
    // together: online or not, a power cut loses no request once synced. The records of answers ride along
    // (one lost to a power cut only sends its request again). It waits for the end of the task making the
    // request when that runs on a serial queue (the main queue), so that the requests one task makes share
    // one flush on a threaded World too, as on the tests' World where nothing else runs meanwhile.
    DeviceScope scope(device_);
    Queue* writer = Queue::current();
    if (writer && writer->serial()) {
        writer->async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->postJournalSync();
        });
    } else {
        postJournalSync();
    }
}

void DatabaseClient::postJournalSync() {
    // Off the main queue, which a disk's flush would hold up.
    DeviceScope scope(device_);
    device_.world().globalQueue(Priority::Utility).async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->syncJournal();
    });
}

void DatabaseClient::syncJournal() {
    // The flush runs off the lock, which every write takes: writes go on meanwhile, and a request made
    // during it schedules the next sync. disk_ is made at the start and lives as long as the client.
    std::optional<JournalFile::PendingSync> pending;
    {
        std::lock_guard lock(mutex_);
        journalSyncScheduled_ = false;
        if (disk_) pending = disk_->beginJournalSync();
    }
    if (!pending) return;
    const OptionalError outcome = disk_->runJournalSync(*pending);
    std::lock_guard lock(mutex_);
    disk_->endJournalSync(*pending, outcome);
}

void DatabaseClient::compactRequestsIfDueLocked() {
    if (!disk_ || !disk_->compactionDue()) return;
    std::vector<DatabaseClientCache::SavedRequest> kept;
    for (const auto& request : requests_) {
        if (request.savedKey != 0) kept.push_back({request.savedKey, request.message});
    }
    disk_->replaceRequests(kept);
}

void DatabaseClient::scheduleCacheSaveLocked() {
    if (!disk_ || cacheSaveScheduled_) return;
    cacheSaveScheduled_ = true;
    // Changes within a second are saved together: the cache can always be fetched again, so a crash costs little.
    DeviceScope scope(device_);
    device_.mainQueue().after(1000, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        self->cacheSaveScheduled_ = false;
        self->saveCacheLocked();
    });
}

void DatabaseClient::saveCacheLocked() const {
    if (!disk_) return;
    std::vector<DatabasePath> complete;
    for (auto& path : registry_.syncedPaths()) {
        if (!path.isInfo()) complete.push_back(std::move(path));
    }
    disk_->saveCache(confirmed_->withChild(kInfoKey, Node::null()), complete, registry_.windows().saved());
}

void DatabaseClient::refreshLocked(const std::vector<DatabasePath>& changed, Deliveries& deliveries, uint64_t wholeListen,
                                   bool acknowledged) {
    if (changed.empty() && wholeListen == 0) return;
    if (requests_.empty()) {
        view_ = confirmed_;  // nothing pending: the view is the cache itself
    } else {
        for (const auto& path : changed) {
            // A change that leaves the view as it was copies no path: a child that only left a query's window, or
            // an acknowledged write whose confirmed value is the one already shown. Only the latter is compared
            // by content: what the server sent can be a whole location (the first answer to a listen), which
            // the views compare child by child where they need to, while a comparison here would walk all of it.
            NodePtr value = viewAtLocked(path);
            const NodePtr shown = nodeAt(view_, path);
            if (value != shown && !(acknowledged && Node::equal(value, shown))) view_ = nodeWithValueAt(view_, path, value);
        }
    }
    registry_.changed(changed, readerLocked(), deliveries, wholeListen);
}

DatabaseListenerRegistry::ViewReader DatabaseClient::readerLocked() const {
    return {[this](const DatabasePath& path) { return nodeAt(view_, path); },
            [this](const DatabasePath& path) { return isCompleteLocked(path); },
            [this](const DatabasePath& path, const DatabaseClientWindows::Keys& keys) {
                const NodePtr location = nodeAt(confirmed_, path);
                NodePtr base = Node::null();
                for (const auto& key : keys) base = base->withChild(key, location->child(key));
                return viewAtLocked(path, &base);
            },
            [this](const DatabasePath& path) { return pending_.touches(path); },
            [this] { return connection_ != nullptr; }};
}

}  // namespace platform::cloud
