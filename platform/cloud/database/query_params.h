#pragma once
// What a query asks of one location: the order of its children (by key, by value or by a nested child), an
// optional range (start and end, each a value with an optional key to break ties) and an optional limit to the
// first or last n. A plain value that travels in listen messages; safe on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
    // A range or a limit: the server answers such a query with its window, not the whole location.
    bool filtered() const { return start || end || limitFirst || limitLast; }

    QueryEntry entry(const std::string& key, const NodePtr& child) const;
    // Entries in the query's order (value order, then key order).
    bool less(const QueryEntry& a, const QueryEntry& b) const;
    bool inRange(const QueryEntry& entry) const;
    // Where entry sorts against bound: below 0 before it, above 0 after it. A bound without a key covers every key
    // of its value, so such a start sorts before them and such an end after them.
    int compareToBound(const QueryEntry& entry, const QueryBound& bound, bool isStart) const;
    // The children the query shows of node, in its order.
    std::vector<std::pair<std::string, NodePtr>> window(const NodePtr& node) const;

    // A canonical description, equal for equal queries: the key under which listeners share one view.
    nlohmann::json toJson() const;
    static Result<QueryParams> fromJson(const nlohmann::json& json);
    std::string identifier() const;
};

// A range bound looked up among ordered entries (lower_bound of a start, upper_bound of an end).
struct QueryBoundProbe {
    const QueryBound* bound;
    bool isStart;
};

struct QueryEntryLess {
    using is_transparent = void;
    const QueryParams* spec;
    bool operator()(const QueryEntry& a, const QueryEntry& b) const { return spec->less(a, b); }
    bool operator()(const QueryEntry& a, const QueryBoundProbe& p) const { return spec->compareToBound(a, *p.bound, p.isStart) < 0; }
    bool operator()(const QueryBoundProbe& p, const QueryEntry& a) const { return spec->compareToBound(a, *p.bound, p.isStart) > 0; }
};

}  // namespace platform::cloud
