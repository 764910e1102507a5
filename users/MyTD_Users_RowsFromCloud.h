#pragma once
// The logged member's state rows (conversations, posts) as they arrive from the cloud, keyed by their
// node: a row without its own id takes the key it arrived under, so it is never stored under "" (where
// several such rows would collapse into one). Used by the users' cloud manager on any thread.
#include <string>

#include <nlohmann/json.hpp>

namespace tandivo {

template <class Row>
Row rowFromCloud(const std::string& key, const nlohmann::json& value, std::string Row::*id) {
    Row row;
    row.setFromDictionary(value);
    if ((row.*id).empty()) row.*id = key;
    return row;
}

// The rows under node's child named key, in the node's order; values that are not mappings are no rows.
template <class Rows, class Row>
Rows rowsFromCloud(const nlohmann::json& node, const char* key, std::string Row::*id) {
    Rows rows;
    const auto child = node.is_object() ? node.find(key) : node.end();
    if (child == node.end() || !child->is_object()) return rows;
    for (const auto& entry : child->items()) {
        if (entry.value().is_object()) rows.elements.push_back(rowFromCloud(entry.key(), entry.value(), id));
    }
    return rows;
}

}  // namespace tandivo
