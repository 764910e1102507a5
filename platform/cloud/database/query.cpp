/*
 * Builds a query step by step and hands it to the client to listen on. Each builder checks its
 * arguments, then returns a copy with its part of the spec set, or a copy carrying an error. The
 * error travels with later copies and surfaces when a listener is attached, through its cancel
 * callback. The client is held weakly, so a query may outlive it and has to lock it before each
 * use.
 */
#include "platform/cloud/database/query.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/database/client.h"
#include "platform/cloud/database/reference.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/utf8.h"

namespace platform::cloud {

DatabaseQuery::DatabaseQuery(std::weak_ptr<DatabaseClient> client, DatabasePath path, QueryParams spec, OptionalError error)
    : client_(std::move(client)), path_(std::move(path)), spec_(std::move(spec)), error_(std::move(error)) {}

// Keeps the first error, so a chain of bad steps reports the one that began it:
// limitToFirst(0).orderByChild("") tells of the limit.
DatabaseQuery DatabaseQuery::invalid(const std::string& why) const {
    DatabaseQuery query = *this;
    if (!query.error_) query.error_ = databaseError(DatabaseError::InvalidArgument, "Invalid query at " + path_.text() + ": " + why);
    return query;
}

DatabaseQuery DatabaseQuery::orderBy(QueryParams::Order order, DatabasePath childPath) const {
    if (spec_.ordered) return invalid("it is already ordered");
    DatabaseQuery query = *this;
    query.spec_.ordered = true;
    query.spec_.order = order;
    query.spec_.childPath = std::move(childPath);
    return query;
}

DatabaseQuery DatabaseQuery::orderByChild(std::string_view childPath) const {
    auto parsed = DatabasePath::parse(childPath);
    if (!parsed.ok()) return invalid(parsed.error->description);
    // Slashes make no keys, so both "" and "/" parse to the root, which names no child to sort by.
    if (parsed.value->isRoot()) return invalid("order by an empty child path");
    return orderBy(QueryParams::Order::Child, *parsed.value);
}

DatabaseQuery DatabaseQuery::orderByKey() const { return orderBy(QueryParams::Order::Key, DatabasePath()); }

DatabaseQuery DatabaseQuery::orderByValue() const { return orderBy(QueryParams::Order::Value, DatabasePath()); }

// Sets the lower bound, the upper one or, for equalTo, both to the same value. Each side can be
// set once: after orderByValue(), startAt(1).endAt(5) is good but startAt(1).equalTo(5) is
// invalid.
DatabaseQuery DatabaseQuery::withBound(bool start, bool end, const nlohmann::json& value, std::optional<std::string> key) const {
    if ((start && spec_.start) || (end && spec_.end)) return invalid("its range is already set");
    if (value.is_object() || value.is_array()) return invalid("a range bound must be null, a boolean, a number or a text");
    auto node = Node::fromJson(value, 0);
    if (!node.ok()) return invalid(node.error->description);
    // The key becomes part of identifier(), whose dump() throws on text that is not UTF-8.
    if (key && !isUtf8(*key)) return invalid("a tie-breaking key must be UTF-8 text");
    // When ordering by key the bound is itself a key, so no ties are left for a second key to
    // break.
    if (spec_.order == QueryParams::Order::Key && (!value.is_string() || key))
        return invalid("a range of keys takes one text bound");
    DatabaseQuery query = *this;
    const QueryBound bound{*node.value, std::move(key)};
    if (start) query.spec_.start = bound;
    if (end) query.spec_.end = bound;
    return query;
}

DatabaseQuery DatabaseQuery::startAt(const nlohmann::json& value, std::optional<std::string> key) const {
    return withBound(true, false, value, std::move(key));
}

DatabaseQuery DatabaseQuery::endAt(const nlohmann::json& value, std::optional<std::string> key) const {
    return withBound(false, true, value, std::move(key));
}

DatabaseQuery DatabaseQuery::equalTo(const nlohmann::json& value, std::optional<std::string> key) const {
    return withBound(true, true, value, std::move(key));
}

DatabaseQuery DatabaseQuery::limitToFirst(size_t limit) const {
    if (limit == 0 || spec_.limitFirst || spec_.limitLast) return invalid("one limit of at least 1");
    DatabaseQuery query = *this;
    query.spec_.limitFirst = limit;
    return query;
}

DatabaseQuery DatabaseQuery::limitToLast(size_t limit) const {
    if (limit == 0 || spec_.limitFirst || spec_.limitLast) return invalid("one limit of at least 1");
    DatabaseQuery query = *this;
    query.spec_.limitLast = limit;
    return query;
}

ObserverHandle DatabaseQuery::observe(DatabaseEventType type, EventCallback callback, CancelCallback cancel) const {
    auto client = client_.lock();
    // Without a client there is no queue to post to, so cancel is not called either.
    if (!client) return 0;
    if (error_) {
        // Posted rather than called, so that the caller has its answer before cancel runs; the
        // error is copied because the query may be gone by then.
        if (cancel) client->post([cancel = std::move(cancel), error = *error_] { cancel(error); });
        return 0;
    }
    return client->observe(path_, spec_, type, std::move(callback), std::move(cancel), false);
}

void DatabaseQuery::observeSingle(DatabaseEventType type, EventCallback callback, CancelCallback cancel) const {
    auto client = client_.lock();
    if (!client) return;
    if (error_) {
        if (cancel) client->post([cancel = std::move(cancel), error = *error_] { cancel(error); });
        return;
    }
    // The closing true asks for a single event, where observe passes false.
    client->observe(path_, spec_, type, std::move(callback), std::move(cancel), true);
}

void DatabaseQuery::removeObserver(ObserverHandle handle) const {
    if (auto client = client_.lock()) client->removeObserver(path_, handle);
}

// Leaves order, range and limit behind but hands on the error along with the path.
DatabaseReference DatabaseQuery::ref() const { return DatabaseReference(client_, path_, error_); }

}  // namespace platform::cloud
