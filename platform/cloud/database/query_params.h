#pragma once
// What a query asks of one location: the order of its children (by key, by value or by a nested child), an
// optional range (start and end, each a value with an optional key to break ties) and an optional limit to the
// first or last n. A plain value that travels in listen messages; safe on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"

namespace platform::cloud {

struct QueryBound {
    NodePtr value;                   // a leaf: null, boolean, number or text (a key text when ordering by key)
    std::optional<std::string> key;  // ties among equal values: children from (start) or up to (end) this key
};

// One child as a query orders it.
struct QueryEntry {
    NodePtr sortValue;  // what the query orders by (unused when ordering by key)
    std::string key;
};

class QueryParams {
public:
    enum class Order { Key, Value, Child };

    Order order = Order::Key;
    DatabasePath childPath;  // Order::Child: the nested child ordered by
    bool ordered = false;    // an order was asked for explicitly
    std::optional<QueryBound> start;
    std::optional<QueryBound> end;
    std::optional<size_t> limitFirst;
    std::optional<size_t> limitLast;

    // No order, range or limit: the whole location.
    bool isDefault() const { return !ordered && !start && !end && !limitFirst && !limitLast; }
    bool filtered() const { return start || end || limitFirst || limitLast; }

    QueryEntry entry(const std::string& key, const NodePtr& child) const;
    // Entries in the query's order (value order, then key order).
    bool less(const QueryEntry& a, const QueryEntry& b) const;
    bool inRange(const QueryEntry& entry) const;
    // The children the query shows of node, in its order.
    std::vector<std::pair<std::string, NodePtr>> window(const NodePtr& node) const;

    // A canonical description, equal for equal queries: the key under which listeners share one view.
    nlohmann::json toJson() const;
    static Result<QueryParams> fromJson(const nlohmann::json& json);
    std::string identifier() const { return toJson().dump(); }
};

struct QueryEntryLess {
    const QueryParams* spec;
    bool operator()(const QueryEntry& a, const QueryEntry& b) const { return spec->less(a, b); }
};

}  // namespace platform::cloud
