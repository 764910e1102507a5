/*
 * Reads one location through an optional query: exists(), value() and child() go through
 * shownNode(), while children() goes through shownChildren(), so what a filtered query leaves out
 * is hidden from them all.
 */
#include "platform/cloud/database/snapshot.h"

#include <nlohmann/json.hpp>

namespace platform::cloud {

// A default query is stored as null, so a set query_ means there is something to apply.
DataSnapshot::DataSnapshot(DatabasePath path, NodePtr node, std::shared_ptr<const QueryParams> query)
    : path_(std::move(path)), node_(std::move(node)), query_(query && !query->isDefault() ? std::move(query) : nullptr) {}

std::optional<std::string> DataSnapshot::key() const {
    if (path_.isRoot()) return std::nullopt;
    return path_.lastKey();
}

std::vector<std::pair<std::string, NodePtr>> DataSnapshot::shownChildren() const {
    if (query_) return query_->window(node_);
    std::vector<std::pair<std::string, NodePtr>> children;
    for (auto it = node_->children().begin(); !it.done(); it.next()) children.emplace_back(it.key(), it.value());
    return children;
}

NodePtr DataSnapshot::shownNode() const {
    // A query that does not filter reuses node_ instead of building a new map.
    if (!query_ || !query_->filtered()) return node_;
    return Node::object(TreeChildMap::fromEntries(query_->window(node_)));
}

bool DataSnapshot::exists() const { return !shownNode()->isNull(); }

nlohmann::json DataSnapshot::value() const { return shownNode()->toJson(); }

DataSnapshot DataSnapshot::child(std::string_view relativePath) const {
    auto relative = DatabasePath::parse(relativePath);
    // The result keeps this snapshot's own path, so key() names this location, not the one asked
    // for.
    if (!relative.ok()) return DataSnapshot(path_, Node::null());
    // Starts from shownNode(), so a child outside the window is absent; the result carries no
    // query.
    return DataSnapshot(path_.child(*relative.value), nodeAt(shownNode(), *relative.value));
}

bool DataSnapshot::hasChild(std::string_view relativePath) const { return child(relativePath).exists(); }

size_t DataSnapshot::childrenCount() const { return query_ ? shownChildren().size() : node_->children().size(); }

std::vector<DataSnapshot> DataSnapshot::children() const {
    std::vector<DataSnapshot> result;
    for (auto& [key, child] : shownChildren()) result.emplace_back(path_.child(key), child);
    return result;
}

}  // namespace platform::cloud
