/*
 * Keeps, for each indexed location, one sorted set of its children per declared child path.
 * reset() and update() find the locations by matching declared patterns against paths, where a
 * segment starting with "$" matches any key. After a commit, update() rebuilds what a put replaced
 * whole and otherwise moves only the touched children, so its before tree must be the one the sets
 * were last brought in step with. find() hands out a set for a query to walk.
 */
#include "platform/cloud/database/detail/query_indexes.h"

#include <set>

namespace platform::cloud {
namespace {

// Compares the first count segments only, so count must not exceed the length of either side.
bool matches(const std::vector<std::string>& pattern, const DatabasePath& path, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!pattern[i].starts_with("$") && pattern[i] != path.key(i)) return false;
    }
    return true;
}

QueryParams orderOf(const std::string& childPath) {
    QueryParams order;
    order.ordered = true;
    if (childPath == ".value") {
        order.order = QueryParams::Order::Value;
    } else {
        order.order = QueryParams::Order::Child;
        order.childPath = DatabasePath(RuleSet::splitPath(childPath));
    }
    return order;
}

// Spells the name build() files an index under: the keys a and b give a/b.
std::string indexName(const QueryParams& spec) {
    if (spec.order == QueryParams::Order::Value) return ".value";
    std::string name;
    for (const auto& key : spec.childPath.keys()) name += (name.empty() ? "" : "/") + key;
    return name;
}

}  // namespace

// declared_ is set first because buildBelow() reads its patterns.
void DatabaseIndexes::reset(std::vector<RuleIndex> declared, const NodePtr& root) {
    declared_ = std::move(declared);
    built_.clear();
    buildBelow(DatabasePath(), root);
}

void DatabaseIndexes::update(const NodePtr& before, const NodePtr& after, const NodePuts& puts) {
    if (declared_.empty()) return;
    // A put at or above an indexed location replaces it whole; one below it moves one of its children.
    std::set<DatabasePath> rebuilt;
    std::map<DatabasePath, std::set<std::string>> moved;
    for (const auto& [path, value] : puts) {
        // With the pattern rooms/$id, a put at rooms marks rooms for rebuilding, while a put at
        // rooms/a/x/y only marks child x of rooms/a as moved.
        for (const auto& index : declared_) {
            const size_t depth = index.pattern.size();
            if (!matches(index.pattern, path, std::min(depth, path.size()))) continue;
            if (depth >= path.size()) {
                rebuilt.insert(path);
            } else {
                moved[DatabasePath(std::vector<std::string>(path.keys().begin(), path.keys().begin() + depth))].insert(path.key(depth));
            }
        }
    }
    for (const auto& path : rebuilt) {
        // Relies on a path sorting directly before everything below it, so that the sets to drop
        // form one run.
        auto first = built_.lower_bound(path);
        auto last = first;
        while (last != built_.end() && path.contains(last->first)) ++last;
        built_.erase(first, last);
        buildBelow(path, nodeAt(after, path));
    }
    // A location rebuilt above can come up again here; its sets already show the new tree, and
    // taking the old entry out and putting the new one in leaves them the same.
    for (const auto& [location, keys] : moved) {
        auto it = built_.find(location);
        if (it == built_.end()) {
            // A location indexed for the first time (it held nothing before).
            const auto childPaths = [&] {
                for (const auto& index : declared_) {
                    if (index.pattern.size() == location.size() && matches(index.pattern, location, location.size())) return index.childPaths;
                }
                return std::vector<std::string>();
            }();
            build(location, childPaths, nodeAt(after, location));
            continue;
        }
        const NodePtr old = nodeAt(before, location);
        const NodePtr now = nodeAt(after, location);
        for (auto& [name, index] : it->second) {
            for (const auto& key : keys) {
                // The old value is needed to find the entry, since the set is searched by sort
                // position and not by key alone.
                if (const NodePtr child = old->child(key); !child->isNull()) index.entries.erase(index.order->entry(key, child));
                if (const NodePtr child = now->child(key); !child->isNull()) index.entries.insert(index.order->entry(key, child));
            }
        }
    }
}

// The pointer leads into built_, so a later reset() or update() may change the set or remove it.
const QueryEntrySet* DatabaseIndexes::find(const DatabasePath& location, const QueryParams& spec) const {
    if (spec.order == QueryParams::Order::Key) return nullptr;
    auto at = built_.find(location);
    if (at == built_.end()) return nullptr;
    auto index = at->second.find(indexName(spec));
    return index == at->second.end() ? nullptr : &index->second.entries;
}

void DatabaseIndexes::buildBelow(const DatabasePath& path, const NodePtr& node) {
    for (const auto& index : declared_) {
        // A pattern shorter than path names locations above it, which this rebuild does not reach.
        if (index.pattern.size() < path.size() || !matches(index.pattern, path, path.size())) continue;
        // Walk the rest of the pattern through the data, every child for a wildcard.
        std::vector<std::pair<DatabasePath, NodePtr>> level{{path, node}};
        // For path rooms and pattern rooms/$id/log, level goes from rooms to each of its children,
        // then to the log of those that have one. An empty level ends the walk early.
        for (size_t depth = path.size(); depth < index.pattern.size() && !level.empty(); ++depth) {
            std::vector<std::pair<DatabasePath, NodePtr>> next;
            for (const auto& [at, here] : level) {
                if (index.pattern[depth].starts_with("$")) {
                    for (auto it = here->children().begin(); !it.done(); it.next()) next.emplace_back(at.child(it.key()), it.value());
                } else if (const NodePtr child = here->child(index.pattern[depth]); !child->isNull()) {
                    next.emplace_back(at.child(index.pattern[depth]), child);
                }
            }
            level = std::move(next);
        }
        for (const auto& [location, here] : level) build(location, index.childPaths, here);
    }
}

void DatabaseIndexes::build(const DatabasePath& location, const std::vector<std::string>& childPaths, const NodePtr& node) {
    if (childPaths.empty()) return;
    IndexesAt& at = built_[location];
    for (const auto& childPath : childPaths) {
        Index& index = at[childPath];
        // The set's comparator points at this heap object, which stays put when the Index moves.
        // The new set must carry that pointer before the first insert.
        index.order = std::make_unique<QueryParams>(orderOf(childPath));
        index.entries = QueryEntrySet(QueryEntryLess{index.order.get()});
        for (auto it = node->children().begin(); !it.done(); it.next()) index.entries.insert(index.order->entry(it.key(), it.value()));
    }
}

}  // namespace platform::cloud
