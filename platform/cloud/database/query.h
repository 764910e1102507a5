#pragma once
// A location of the database with an optional order (by a nested child, by key or by value), range (start, end or
// equal, with a key to break ties) and limit (first or last n), and the listeners on it. A plain value made from
// a DatabaseReference; copies refer to the same Device client. Callable from any thread; every callback arrives
// later on the Device's main queue, never inside the call that registered it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/detail/view.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/query_params.h"
#include "platform/cloud/database/snapshot.h"

namespace platform::cloud {

class DatabaseClient;
class DatabaseReference;

using ObserverHandle = uint64_t;
// The snapshot and, for child-added and child-changed, the key of the sibling before it in the query's order.
using EventCallback = std::function<void(const DataSnapshot& snapshot, const std::optional<std::string>& previousKey)>;
// The listener ended: the rules refuse it (PermissionDenied) or the query is invalid (InvalidArgument).
using CancelCallback = std::function<void(const Error& error)>;

class DatabaseQuery {
public:
    // One order per query; a second one, a bad child path, a limit of 0, both limits, a range given twice or a
    // key range of non-text values leave the query invalid: its listeners are cancelled with that error.
    DatabaseQuery orderByChild(std::string_view childPath) const;
    DatabaseQuery orderByKey() const;
    DatabaseQuery orderByValue() const;
    DatabaseQuery startAt(const nlohmann::json& value, std::optional<std::string> key = std::nullopt) const;
    DatabaseQuery endAt(const nlohmann::json& value, std::optional<std::string> key = std::nullopt) const;
    DatabaseQuery equalTo(const nlohmann::json& value, std::optional<std::string> key = std::nullopt) const;
    DatabaseQuery limitToFirst(size_t limit) const;
    DatabaseQuery limitToLast(size_t limit) const;

    // Calls callback for every event of the type until removed; answers the handle (0 when the Device's client
    // is gone). The first events describe the current data once it is known.
    ObserverHandle observe(DatabaseEventType type, EventCallback callback, CancelCallback cancel = nullptr) const;
    // Calls callback once, with the first event of the type (for Value: the current data).
    void observeSingle(DatabaseEventType type, EventCallback callback, CancelCallback cancel = nullptr) const;
    // Removes a listener attached at this location, through any of its queries. A removed listener receives
    // nothing more, not even events already on their way.
    void removeObserver(ObserverHandle handle) const;

    DatabaseReference ref() const;
    const DatabasePath& path() const { return path_; }
    const QueryParams& spec() const { return spec_; }
    const OptionalError& error() const { return error_; }

protected:
    DatabaseQuery(std::weak_ptr<DatabaseClient> client, DatabasePath path, QueryParams spec, OptionalError error);
    DatabaseQuery orderBy(QueryParams::Order order, DatabasePath childPath) const;
    DatabaseQuery withBound(bool start, bool end, const nlohmann::json& value, std::optional<std::string> key) const;
    DatabaseQuery invalid(const std::string& why) const;

    std::weak_ptr<DatabaseClient> client_;
    DatabasePath path_;
    QueryParams spec_;
    OptionalError error_;
};

}  // namespace platform::cloud
