#include "platform/cloud/database/detail/update.h"

#include <algorithm>

#include "platform/cloud/errors.h"

namespace platform::cloud {

Result<NodePuts> resolveSet(const DatabasePath& path, const nlohmann::json& value, int64_t timestampMs) {
    auto node = Node::fromJson(value, timestampMs);
    if (!node.ok()) return Result<NodePuts>::failure(*node.error);
    return Result<NodePuts>::success(NodePuts{{path, *node.value}});
}

Result<NodePuts> resolveUpdate(const DatabasePath& base, const nlohmann::json& children, int64_t timestampMs) {
    auto refuse = [](const std::string& why) {
        return Result<NodePuts>::failure(databaseError(DatabaseError::InvalidArgument, "Invalid update: " + why));
    };
    if (!children.is_object()) return refuse("expected an object of paths and values");
    NodePuts puts;
    for (const auto& [relative, value] : children.items()) {
        auto child = DatabasePath::parse(relative);
        if (!child.ok()) return Result<NodePuts>::failure(*child.error);
        if (child.value->isRoot()) return refuse("an empty path");
        const DatabasePath full = base.child(*child.value);
        if (full.size() > kMaxPathDepth) return refuse(full.text() + " is more than 32 keys deep");
        auto node = Node::fromJson(value, timestampMs);
        if (!node.ok()) return Result<NodePuts>::failure(*node.error);
        puts.emplace_back(full, *node.value);
    }
    std::vector<DatabasePath> paths;
    for (const auto& put : puts) paths.push_back(put.first);
    std::sort(paths.begin(), paths.end());
    for (size_t i = 1; i < paths.size(); ++i) {
        if (paths[i - 1].contains(paths[i])) return refuse(paths[i - 1].text() + " and " + paths[i].text() + " overlap");
    }
    return Result<NodePuts>::success(std::move(puts));
}

NodePtr applyPuts(NodePtr root, const NodePuts& puts) {
    for (const auto& [path, value] : puts) root = nodeWithValueAt(root, path, value);
    return root;
}

}  // namespace platform::cloud
