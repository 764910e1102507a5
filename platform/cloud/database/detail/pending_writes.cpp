/*
 * Files request ids under each written path, and answers from that tree which requests bear on a
 * location. A request must be removed with the same puts it was added with, since both calls find
 * its lists by those paths.
 */
#include "platform/cloud/database/detail/pending_writes.h"

#include <algorithm>

namespace platform::cloud {

void DatabasePendingWrites::add(uint64_t requestId, const NodePuts& puts) {
    for (const auto& put : puts) byPath_.at(put.first).push_back(requestId);
}

void DatabasePendingWrites::remove(uint64_t requestId, const NodePuts& puts) {
    for (const auto& put : puts) {
        auto* ids = byPath_.find(put.first);
        if (!ids) continue;
        std::erase(*ids, requestId);
        // An emptied list must go, because touches() takes any branch below a path as a pending
        // put.
        if (ids->empty()) byPath_.erase(put.first);
    }
}

std::vector<uint64_t> DatabasePendingWrites::touching(const DatabasePath& path) const {
    std::vector<uint64_t> ids;
    auto collect = [&ids](const auto&, const std::vector<uint64_t>& at) { ids.insert(ids.end(), at.begin(), at.end()); };
    byPath_.forEachOnPathAndBelow(path, collect, collect);
    // One request may write at several of these paths.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool DatabasePendingWrites::covers(const DatabasePath& path) const {
    bool found = false;
    byPath_.forEachOnPath(path, [&found](size_t, const std::vector<uint64_t>& ids) {
        found = !ids.empty();
        return !found;
    });
    return found;
}

}  // namespace platform::cloud
