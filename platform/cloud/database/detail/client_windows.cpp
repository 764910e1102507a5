/*
 * Keeps windows in a map of maps, by location and then query id, each marked as restored from disk
 * or not. restore() sets the mark and the first message of a listen clears it; forget() passes
 * over marked windows, while forgetRestored() drops only those.
 */
#include "platform/cloud/database/detail/client_windows.h"

#include <iterator>

#include <nlohmann/json.hpp>

namespace platform::cloud {

DatabaseClientWindows::Window& DatabaseClientWindows::at(const DatabasePath& path, const std::string& queryId) {
    return windows_[path][queryId];
}

void DatabaseClientWindows::received(Window& window, const nlohmann::json& query, bool first, const std::vector<std::string_view>& entered,
                                     const std::vector<std::string>& left) {
    // The fresh Window also clears the restored mark, so forget() can erase it once its listen
    // ends.
    if (first) window = Window{query, {}, false};
    // Keys leave before others enter, so a key in both lists stays in the window.
    for (const auto& key : left) window.keys.erase(key);
    for (const auto key : entered) {
        const auto at = window.keys.lower_bound(key);
        if (at == window.keys.end() || *at != key) window.keys.emplace_hint(at, key);
    }
}

const DatabaseClientWindows::Keys* DatabaseClientWindows::find(const DatabasePath& path, const std::string& queryId) const {
    auto at = windows_.find(path);
    if (at == windows_.end()) return nullptr;
    auto it = at->second.find(queryId);
    return it == at->second.end() ? nullptr : &it->second.keys;
}

void DatabaseClientWindows::forget(const DatabasePath& path, const std::string& queryId) {
    auto at = windows_.find(path);
    if (at == windows_.end()) return;
    auto it = at->second.find(queryId);
    if (it == at->second.end() || it->second.restored) return;
    at->second.erase(it);
    if (at->second.empty()) windows_.erase(at);
}

std::vector<DatabaseClientWindows::Saved> DatabaseClientWindows::saved() const {
    std::vector<Saved> all;
    for (const auto& [path, queries] : windows_) {
        for (const auto& [queryId, window] : queries) {
            Saved saved{path, window.query, std::vector<std::string>(window.keys.begin(), window.keys.end())};
            all.push_back(std::move(saved));
        }
    }
    return all;
}

void DatabaseClientWindows::forgetRestored(const std::set<const Window*>& inUse) {
    for (auto at = windows_.begin(); at != windows_.end();) {
        // Windows are matched by address, so inUse must hold pointers to the entries of windows_
        // themselves.
        std::erase_if(at->second, [&](const auto& entry) { return entry.second.restored && !inUse.contains(&entry.second); });
        at = at->second.empty() ? windows_.erase(at) : std::next(at);
    }
}

void DatabaseClientWindows::restore(const Saved& saved) {
    // The query id is not saved: it is rebuilt as the query's dumped text, so find() meets this
    // window only under an id equal to that text.
    windows_[saved.path][saved.query.dump()] = Window{saved.query, Keys(saved.keys.begin(), saved.keys.end()), true};
}

}  // namespace platform::cloud
