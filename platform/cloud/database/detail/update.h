#pragma once
// Turning a written value into the puts it makes, the same way on the client (its local view) and on the server:
// paths and keys checked, placeholders resolved, a multi-path update refused whole when any part is bad or two of
// its paths overlap. Pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/error.h"

namespace platform::cloud {

// Each put replaces the data at its path; a list of them is one change.
using NodePuts = std::vector<std::pair<DatabasePath, NodePtr>>;

// With timestamps, also where the puts hold server timestamps (full paths).
Result<NodePuts> resolveSet(const DatabasePath& path, const nlohmann::json& value, int64_t timestampMs,
                            std::vector<DatabasePath>* timestamps = nullptr);
// children maps paths below base ("a/b") to their new values.
Result<NodePuts> resolveUpdate(const DatabasePath& base, const nlohmann::json& children, int64_t timestampMs,
                               std::vector<DatabasePath>* timestamps = nullptr);

// A multi-path update at parsed paths, checked as resolveUpdate checks one (each key once where a path shares it
// with the one before): a value standing at several paths (the same pointer) is converted once, and the puts
// share its node. The puts come in the order of their paths as text, as resolveUpdate's come from its object.
Result<NodePuts> resolveShared(const std::vector<std::pair<DatabasePath, std::shared_ptr<const nlohmann::json>>>& puts,
                               int64_t timestampMs);

// A write as its client resolved it: its puts and where they hold server timestamps. An in-process link hands
// it to the server beside the written JSON, so that the server only sets the timestamps with its own clock
// rather than converting the JSON again.
struct ResolvedWrite {
    NodePuts puts;
    std::vector<DatabasePath> timestamps;
};
// The puts of resolved with every server timestamp set to timestampMs.
NodePuts restamp(const ResolvedWrite& resolved, int64_t timestampMs);

NodePtr applyPuts(NodePtr root, const NodePuts& puts);

// About the bytes the puts take as JSON (paths, keys, texts as escaped, numbers and punctuation), counted no
// further than past limit: a write larger than a server accepts is measured only as far as needed to refuse it.
size_t writeSizeBytes(const NodePuts& puts, size_t limit);

}  // namespace platform::cloud
