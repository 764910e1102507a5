/*
 * Turns object operations into SQLite statements for one store. insert() only queues an object in
 * state_->pending; fetch(), count() and save() call flush(), which passes queued objects to
 * write(). The first write opens a transaction that stays open across calls until save() commits
 * it. Statements are prepared and bound in run(), and helpers such as flush(), write() and run()
 * rely on their caller holding the store lock. Lock and pending list sit in a shared ContextState
 * that objects refer to weakly.
 */
#include "platform/store/context.h"

#include <mutex>
#include <utility>

#include "platform/store/object_state.h"
#include "platform/store/sql_builder.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"

namespace platform::store {

Context::Context(const Model& model) : model_(model), state_(std::make_shared<ContextState>()) {}

// Defined here because the header only forward-declares SqliteConnection, and unique_ptr needs the
// complete type to destroy it.
Context::~Context() = default;

RankedMutex& Context::lock() { return state_->lock; }

void Context::attach(std::unique_ptr<SqliteConnection> connection) {
    std::lock_guard lock(state_->lock);
    connection_ = std::move(connection);
}

void Context::detach() {
    std::lock_guard lock(state_->lock);
    connection_.reset();
    // Callers may still hold these objects, so their flags are cleared together with the list.
    // Changes not yet written are dropped.
    for (auto& state : state_->pending) state->pending = false;
    state_->pending.clear();
}

OptionalError Context::requireOpen() const {
    // The connection is null both before attach() and after detach(), so one test covers the two
    // states.
    if (!connection_) return storeError(StoreErrorCode::NotOpen, "the store is not open");
    return std::nullopt;
}

Result<std::shared_ptr<const Entity>> Context::entityNamed(std::string_view name) const {
    using Answer = Result<std::shared_ptr<const Entity>>;
    // Checked before the name lookup. insert(), fetch() and count() all pass through here first,
    // which is why later steps may dereference connection_ without testing it.
    if (auto error = requireOpen()) return Answer::failure(std::move(*error));
    if (auto entity = model_.entity(name)) return Answer::success(std::move(entity));
    return Answer::failure(storeError(StoreErrorCode::Model, "unknown entity \"" + std::string(name) + "\""));
}

Result<Object> Context::insert(std::string_view entityName) {
    std::lock_guard lock(state_->lock);
    auto entity = entityNamed(entityName);
    if (!entity.ok()) return Result<Object>::failure(std::move(*entity.error));
    auto object = std::make_shared<ObjectState>();
    object->entity = *entity.value;
    object->context = state_;
    // values and changed run parallel to the entity's attributes: index i means the same attribute
    // in all three.
    object->values.resize(object->entity->attributes.size());
    object->changed.resize(object->entity->attributes.size());
    object->pending = true;
    state_->pending.push_back(object);
    return Result<Object>::success(Object(std::move(object)));
}

Result<std::vector<Object>> Context::fetch(const FetchRequest& request) {
    using Answer = Result<std::vector<Object>>;
    std::lock_guard lock(state_->lock);
    auto entity = entityNamed(request.entityName);
    if (!entity.ok()) return Answer::failure(std::move(*entity.error));
    // The SQL is built before the flush, so a request with an unknown attribute or a bad offset
    // fails without writing anything.
    auto sql = selectSql(**entity.value, request);
    if (!sql.ok()) return Answer::failure(std::move(*sql.error));
    if (auto error = flush()) return Answer::failure(std::move(*error));
    recordPlan(*sql.value);
    auto statement = run(*sql.value);
    if (!statement.ok()) return Answer::failure(std::move(*statement.error));
    const auto& attributes = (*entity.value)->attributes;
    std::vector<Object> objects;
    while (true) {
        auto row = statement.value->step();
        if (!row.ok()) return Answer::failure(std::move(*row.error));
        if (!*row.value) break;
        // Each row becomes a new ObjectState, so fetching the same row twice gives two objects
        // that do not share values.
        auto object = std::make_shared<ObjectState>();
        object->entity = *entity.value;
        object->context = state_;
        // Column 0 carries the row id, so attribute i is read from column i + 1: the first
        // attribute comes from column 1.
        object->rowId = statement.value->integer(0);
        object->values.reserve(attributes.size());
        for (size_t i = 0; i < attributes.size(); ++i) {
            object->values.push_back(statement.value->column(static_cast<int>(i) + 1, attributes[i].type));
        }
        object->changed.resize(attributes.size());
        objects.push_back(Object(std::move(object)));
    }
    return Answer::success(std::move(objects));
}

Result<int64_t> Context::count(std::string_view entityName, const std::optional<Predicate>& predicate) {
    std::lock_guard lock(state_->lock);
    auto entity = entityNamed(entityName);
    if (!entity.ok()) return Result<int64_t>::failure(std::move(*entity.error));
    auto sql = countSql(**entity.value, predicate);
    if (!sql.ok()) return Result<int64_t>::failure(std::move(*sql.error));
    if (auto error = flush()) return Result<int64_t>::failure(std::move(*error));
    recordPlan(*sql.value);
    auto statement = run(*sql.value);
    if (!statement.ok()) return Result<int64_t>::failure(std::move(*statement.error));
    auto row = statement.value->step();
    // A count query answers exactly one row, so only a failed step needs handling, not an empty
    // result.
    if (!row.ok()) return Result<int64_t>::failure(std::move(*row.error));
    return Result<int64_t>::success(statement.value->integer(0));
}

Result<std::optional<Object>> Context::max(std::string_view entityName, const std::string& attribute,
                                           const std::optional<Predicate>& predicate) {
    return extremum(entityName, attribute, predicate, true);
}

Result<std::optional<Object>> Context::min(std::string_view entityName, const std::string& attribute,
                                           const std::optional<Predicate>& predicate) {
    return extremum(entityName, attribute, predicate, false);
}

Result<std::optional<Object>> Context::extremum(std::string_view entityName, const std::string& attribute,
                                                const std::optional<Predicate>& predicate, bool largest) {
    using Answer = Result<std::optional<Object>>;
    // A row without a value has no place in the order: it is never the largest or the smallest.
    Predicate hasValue = Predicate::notEqual(attribute, Value{});
    // The sort runs descending for the largest and ascending for the smallest, with a limit of 1.
    // For values 3, null and 7, max gives 7 and min gives 3; without the filter min would pick the
    // null, which SQLite sorts lowest.
    FetchRequest request{std::string(entityName), predicate ? *predicate && hasValue : hasValue,
                         {{attribute, !largest}}, 1, 0};
    auto objects = fetch(request);
    if (!objects.ok()) return Answer::failure(std::move(*objects.error));
    if (objects.value->empty()) return Answer::success(std::nullopt);
    return Answer::success(objects.value->front());
}

OptionalError Context::remove(const Object& object) {
    std::lock_guard lock(state_->lock);
    ObjectState& target = *object.state_;
    // An object whose store is gone has an expired context, which also differs from state_ and
    // gets the same error.
    if (target.context.lock() != state_) {
        return storeError(StoreErrorCode::Detached, target.entity->name + ": the object belongs to another store");
    }
    if (auto error = requireOpen()) return error;
    if (target.deleted) return std::nullopt;
    // Row id 0 means the object was never inserted, so there is no row to delete and marking it is
    // enough. If the delete fails, the early returns leave the mark unset and the call can be
    // repeated.
    if (target.rowId != 0) {
        if (auto error = beginWrite()) return error;
        auto statement = run(SqlText{deleteSql(*target.entity), {Value(target.rowId)}});
        if (!statement.ok()) return statement.error;
        if (auto done = statement.value->step(); !done.ok()) return done.error;
    }
    // A pending insert or update of a deleted object is dropped by the next flush.
    target.deleted = true;
    return std::nullopt;
}

OptionalError Context::save() {
    std::lock_guard lock(state_->lock);
    if (auto error = requireOpen()) return error;
    if (auto error = flush()) return error;
    // With nothing written since the last commit no transaction is open, and SQLite answers a bare
    // COMMIT with an error.
    if (!connection_->inTransaction()) return std::nullopt;
    if (auto error = runOnce("COMMIT")) {
        // A failed COMMIT can leave the transaction open, in which case a later save() can try
        // again. Only when it is no longer open has SQLite discarded the written changes.
        if (!connection_->inTransaction()) error->description += "; SQLite rolled the unsaved changes back";
        return error;
    }
    return std::nullopt;
}

bool Context::hasChanges() const {
    std::lock_guard lock(state_->lock);
    // An empty pending list is not enough: a fetch may have flushed changes into the open
    // transaction that no save has committed yet.
    return !state_->pending.empty() || (connection_ && connection_->inTransaction());
}

void Context::recordQueryPlans(bool on) {
    std::lock_guard lock(state_->lock);
    recordingPlans_ = on;
    if (!on) plans_.clear();
}

std::vector<QueryPlan> Context::takeQueryPlans() {
    std::lock_guard lock(state_->lock);
    // Empties the list but leaves recording on.
    return std::exchange(plans_, {});
}

void Context::recordPlan(const SqlText& sql) {
    if (recordingPlans_) plans_.push_back(QueryPlan{sql.sql, connection_->planOf(sql.sql)});
}

OptionalError Context::flush() {
    auto& pending = state_->pending;
    size_t written = 0;
    OptionalError failure;
    // written counts the finished objects, including deleted ones that are skipped. If the third
    // of five fails, the loop stops with written at 2, the first two leave the list, and the other
    // three stay pending in their order for the next flush.
    for (; written < pending.size(); ++written) {
        ObjectState& object = *pending[written];
        if (!object.deleted) failure = write(object);
        if (failure) break;
        object.pending = false;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(written));
    return failure;
}

// Writes only the attributes flagged as changed, collecting binds in the same order as the column
// indexes. With flags {false, true, true} and row id 7, changed is {1, 2} and the binds are
// values[1], values[2], then 7 for the updated row.
OptionalError Context::write(ObjectState& object) {
    std::vector<size_t> changed;
    SqlText sql;
    for (size_t i = 0; i < object.changed.size(); ++i) {
        if (!object.changed[i]) continue;
        changed.push_back(i);
        sql.binds.push_back(object.values[i]);
    }
    const bool inserting = object.rowId == 0;
    // An update without changes has nothing to write, but a new object without any values still
    // needs its row.
    if (!inserting && changed.empty()) return std::nullopt;
    if (inserting) {
        sql.sql = insertSql(*object.entity, changed);
    } else {
        sql.sql = updateSql(*object.entity, changed);
        sql.binds.emplace_back(object.rowId);
    }
    if (auto error = beginWrite()) return error;
    auto statement = run(sql);
    if (!statement.ok()) return statement.error;
    if (auto done = statement.value->step(); !done.ok()) return done.error;
    // Read straight after the insert, before another one on this connection can replace it. The
    // non-zero id makes later writes of this object updates.
    if (inserting) object.rowId = connection_->lastInsertRowId();
    // Cleared only after success, so a failed write keeps its flags and is repeated in full.
    object.changed.assign(object.changed.size(), false);
    return std::nullopt;
}

OptionalError Context::beginWrite() {
    // SQLite does not nest transactions, so a second BEGIN would fail; later writes join the open
    // one. IMMEDIATE takes the write lock now, so a conflict with another writer shows up here
    // rather than at a later statement.
    if (connection_->inTransaction()) return std::nullopt;
    return runOnce("BEGIN IMMEDIATE");
}

OptionalError Context::runOnce(const std::string& sql) {
    // Cached as every statement: a save per write would otherwise compile both ends of its transaction anew.
    auto statement = run(SqlText{sql, {}});
    if (!statement.ok()) return statement.error;
    if (auto done = statement.value->step(); !done.ok()) return done.error;
    return std::nullopt;
}

Result<CachedStatement> Context::run(const SqlText& sql) {
    auto statement = connection_->prepare(sql.sql);
    if (!statement.ok()) return statement;
    if (auto error = statement.value->bind(sql.binds)) return Result<CachedStatement>::failure(std::move(*error));
    return statement;
}

}  // namespace platform::store
