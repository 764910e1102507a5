#pragma once
// Which listens depend on which data: for each listen, the locations its read condition read when it was last
// allowed, indexed by location so that a commit finds the listens whose answer it may have changed by visiting
// only what lies on and below the paths it wrote, whatever the number of other listens. Owned by the
// DatabaseServer and guarded by its lock.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/cloud/database/detail/path_tree.h"

namespace platform::cloud {

class ListenDependencies {
public:
    using Key = std::pair<uint64_t, uint64_t>;  // session, listen id

    // Replaces what the listen depends on.
    void set(const Key& listen, std::vector<DatabasePath> paths);
    void remove(const Key& listen);
    // The listens that read a location a write at one of written changes: the location itself, one above it
    // (its value holds the written data) or one below it (replaced with it).
    std::set<Key> affectedBy(const std::vector<DatabasePath>& written);

private:
    std::map<Key, std::vector<DatabasePath>> byListen_;
    DatabasePathTree<std::set<Key>> byPath_;
};

}  // namespace platform::cloud
