#pragma once
// The one context of a store: inserts, fetches, counts, max/min, deletes and saves objects. Owned by its
// Store; callable from any thread, every operation runs under the store lock.
//
// Changes write through: the first change opens a write transaction on the file, each fetch, count and
// save first writes the objects changed since, and save commits. So an inserted object is found by the
// next fetch before any save, and a save that returned survives the process being killed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"
#include "platform/store/query_plan.h"
#include "platform/store/object.h"

namespace platform::store {

class SqliteConnection;
class CachedStatement;
struct ContextState;
struct ObjectState;
struct SqlText;

class Context {
public:
    explicit Context(const Model& model);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The store lock: recursive, rank lock_rank::kStore. Hold it around a read-modify-save sequence.
    RankedMutex& lock();

    // A new object of the entity, all attributes null; written with the next fetch, count or save.
    Result<Object> insert(std::string_view entityName);
    // The matching objects (an empty list when none). Errors: unknown entity or attribute, a value of
    // the wrong type, a negative offset, SQLite failures.
    Result<std::vector<Object>> fetch(const FetchRequest& request);
    Result<int64_t> count(std::string_view entityName, const std::optional<Predicate>& predicate);
    // The matching object with the largest (smallest) value of the attribute, none when no matching
    // object has a value there. Ties go to the earliest inserted.
    Result<std::optional<Object>> max(std::string_view entityName, const std::string& attribute,
                                      const std::optional<Predicate>& predicate);
    Result<std::optional<Object>> min(std::string_view entityName, const std::string& attribute,
                                      const std::optional<Predicate>& predicate);
    // Deletes the object (at once in the open transaction). Deleting it again does nothing.
    OptionalError remove(const Object& object);
    // Writes pending changes and commits the open transaction. On failure the changes stay pending, unless
    // SQLite had to roll the transaction back (the error says so).
    OptionalError save();
    // Whether anything was changed since the last save.
    bool hasChanges() const;

    // While on, every fetch and count (max and min included) also records the plan of its statement, for
    // tests that check which index serves a query. Off by default; turning it off drops what was recorded.
    void recordQueryPlans(bool on);
    // The plans recorded since the last take, oldest first.
    std::vector<QueryPlan> takeQueryPlans();

private:
    friend class Store;
    void attach(std::unique_ptr<SqliteConnection> connection);
    void detach();

    Result<std::shared_ptr<const Entity>> entityNamed(std::string_view name) const;
    OptionalError requireOpen() const;
    OptionalError flush();
    OptionalError write(ObjectState& state);
    OptionalError beginWrite();
    // Steps sql, which takes no binds and answers no rows, through the statement cache.
    OptionalError runOnce(const std::string& sql);
    // The cached statement for sql with its binds bound, ready to step.
    Result<CachedStatement> run(const SqlText& sql);
    // Records sql's plan when plans are recorded.
    void recordPlan(const SqlText& sql);
    Result<std::optional<Object>> extremum(std::string_view entityName, const std::string& attribute,
                                           const std::optional<Predicate>& predicate, bool largest);

    const Model& model_;
    std::shared_ptr<ContextState> state_;
    std::unique_ptr<SqliteConnection> connection_;
    bool recordingPlans_ = false;  // guarded by the store lock, as plans_
    std::vector<QueryPlan> plans_;
};

}  // namespace platform::store
