/*
 * Keeps two indexes in step, listen to paths and path to listens, so that a listen can be
 * withdrawn without searching the tree.
 */
#include "platform/cloud/database/detail/listen_dependencies.h"

namespace platform::cloud {

void ListenDependencies::set(const Key& listen, std::vector<DatabasePath> paths) {
    // The old paths are known only until byListen_ is overwritten, so they leave the tree first.
    // With no new paths the listen stays absent from both.
    remove(listen);
    if (paths.empty()) return;
    for (const auto& path : paths) byPath_.at(path).insert(listen);
    byListen_[listen] = std::move(paths);
}

void ListenDependencies::remove(const Key& listen) {
    auto it = byListen_.find(listen);
    if (it == byListen_.end()) return;
    for (const auto& path : it->second) {
        // If a path was listed twice, its first pass may already have erased the entry.
        if (auto* listens = byPath_.find(path)) {
            listens->erase(listen);
            if (listens->empty()) byPath_.erase(path);
        }
    }
    byListen_.erase(it);
}

std::set<ListenDependencies::Key> ListenDependencies::affectedBy(const std::vector<DatabasePath>& written) {
    std::set<Key> affected;
    auto collect = [&](const auto&, std::set<Key>& listens) { affected.insert(listens.begin(), listens.end()); };
    for (const auto& path : written) byPath_.forEachOnPathAndBelow(path, collect, collect);
    return affected;
}

}  // namespace platform::cloud
