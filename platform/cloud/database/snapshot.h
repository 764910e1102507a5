#pragma once
// What a listener or a single read receives: the data at one location at one moment. For a query it shows the
// query's children only, in the query's order. Costs nothing to copy (the tree behind it is immutable and
// shared); a plain value, safe on any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/query_params.h"

namespace platform::cloud {

class DataSnapshot {
public:
    DataSnapshot(DatabasePath path, NodePtr node, std::shared_ptr<const QueryParams> query = nullptr);

    // The location's key; nothing at the root.
    std::optional<std::string> key() const;
    const DatabasePath& path() const { return path_; }
    bool exists() const;
    // The data as JSON: null when absent; objects keyed 0...n with few gaps come back as arrays.
    nlohmann::json value() const;
    // The snapshot of a location below this one ("a/b"); a bad path gives an absent child.
    DataSnapshot child(std::string_view relativePath) const;
    bool hasChild(std::string_view relativePath) const;
    size_t childrenCount() const;
    // The children, in the query's order (key order without a query).
    std::vector<DataSnapshot> children() const;

private:
    // The node as the query shows it, with its children in order.
    std::vector<std::pair<std::string, NodePtr>> shownChildren() const;
    NodePtr shownNode() const;

    DatabasePath path_;
    NodePtr node_;
    std::shared_ptr<const QueryParams> query_;  // null: the whole location
};

}  // namespace platform::cloud
