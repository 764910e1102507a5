#pragma once
// Where a Device's pending writes land: for each written path, the requests (by id) with a put there, so that
// reading the view at one location visits only the writes on and below it, however many others are waiting.
// Owned by the DatabaseClient and used under its lock.
#include <cstdint>
#include <vector>

#include "platform/cloud/database/detail/path_tree.h"
#include "platform/cloud/database/detail/update.h"

namespace platform::cloud {

class DatabasePendingWrites {
public:
    // Request ids only grow, so each path's list stays in request order.
    void add(uint64_t requestId, const NodePuts& puts);
    void remove(uint64_t requestId, const NodePuts& puts);

    // The requests with a put at path, above it or below it, in request order.
    std::vector<uint64_t> touching(const DatabasePath& path) const;
    // Whether a put at path or above it replaces the whole location.
    bool covers(const DatabasePath& path) const;
    // Whether a put changes path (at it, above or below it).
    bool touches(const DatabasePath& path) const { return covers(path) || byPath_.hasBelow(path); }

private:
    DatabasePathTree<std::vector<uint64_t>> byPath_;
};

}  // namespace platform::cloud
