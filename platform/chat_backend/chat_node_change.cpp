/*
 * Cuts one commit change into records at a chosen depth. A path longer than the depth gives one
 * partial node, its written value wrapped in the keys below; otherwise descend walks the before
 * and after values together down to that depth.
 */
#include "platform/chat_backend/chat_node_change.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/cloud/rules/rules.h"

namespace platform::chat_backend {
namespace {

using nlohmann::json;

json nested(const std::vector<std::string>& keys, size_t from, const json& value) {
    json node = value;
    // Wraps from the innermost key outwards: keys a, b, c, d with from 2 turn v into {"c": {"d":
    // v}}. A null value stays visible as a null under its keys.
    for (size_t i = keys.size(); i > from; --i) node = json{{keys[i - 1], std::move(node)}};
    return node;
}

void descend(std::vector<std::string>& keys, const json& before, const json& after, size_t depth,
             std::vector<ChatNodeChange>& out) {
    if (before.is_null() && after.is_null()) return;
    if (keys.size() == depth) {
        out.push_back({keys, before, after, true});
        return;
    }
    // The union of both sides' keys, so a child that was added, removed or kept is visited once; a
    // side that is no object adds none.
    std::set<std::string> children;
    for (const json* side : {&before, &after}) {
        if (!side->is_object()) continue;
        for (const auto& item : side->items()) children.insert(item.key());
    }
    for (const auto& key : children) {
        keys.push_back(key);
        descend(keys, childOf(before, key), childOf(after, key), depth, out);
        // Restores the shared path before the next sibling.
        keys.pop_back();
    }
}

}  // namespace

std::vector<ChatNodeChange> nodesAtDepth(const cloud::DatabaseCommit::Change& change, size_t depth) {
    std::vector<std::string> keys = cloud::RuleSet::splitPath(change.path);
    std::vector<ChatNodeChange> out;
    if (keys.size() > depth) {
        std::vector<std::string> node(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(depth));
        out.push_back({std::move(node), nested(keys, depth, change.before), nested(keys, depth, change.after), false});
        return out;
    }
    descend(keys, change.before, change.after, depth, out);
    return out;
}

json childOf(const json& value, const std::string& key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? json() : *found;
}

}  // namespace platform::chat_backend
