#pragma once
// Turning a written value into the puts it makes, the same way on the client (its local view) and on the server:
// paths and keys checked, placeholders resolved, a multi-path update refused whole when any part is bad or two of
// its paths overlap. Pure functions, any thread.
#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/error.h"

namespace platform::cloud {

// Each put replaces the data at its path; a list of them is one change.
using NodePuts = std::vector<std::pair<DatabasePath, NodePtr>>;

Result<NodePuts> resolveSet(const DatabasePath& path, const nlohmann::json& value, int64_t timestampMs);
// children maps paths below base ("a/b") to their new values.
Result<NodePuts> resolveUpdate(const DatabasePath& base, const nlohmann::json& children, int64_t timestampMs);

NodePtr applyPuts(NodePtr root, const NodePuts& puts);

}  // namespace platform::cloud
