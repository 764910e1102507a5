#include "platform/cloud/database/detail/client_windows.h"

namespace platform::cloud {

void DatabaseClientWindows::received(const DatabasePath& path, const std::string& queryId, const nlohmann::json& query, bool first,
                                     const std::vector<std::pair<std::string, NodePtr>>& children,
                                     const std::vector<std::string>& left) {
    Window& window = windows_[path][queryId];
    if (first) window = Window{query, Node::null(), false};
    NodePtr node = window.children;
    for (const auto& key : left) node = node->withChild(key, Node::null());
    for (const auto& [key, child] : children) node = node->withChild(key, child);
    window.children = std::move(node);
}

const NodePtr* DatabaseClientWindows::find(const DatabasePath& path, const std::string& queryId) const {
    auto at = windows_.find(path);
    if (at == windows_.end()) return nullptr;
    auto it = at->second.find(queryId);
    return it == at->second.end() ? nullptr : &it->second.children;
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
            Saved saved{path, window.query, {}};
            for (auto it = window.children->children().begin(); !it.done(); it.next()) saved.keys.push_back(it.key());
            all.push_back(std::move(saved));
        }
    }
    return all;
}

void DatabaseClientWindows::restore(const Saved& saved, const NodePtr& cache) {
    const NodePtr location = nodeAt(cache, saved.path);
    NodePtr children = Node::null();
    for (const auto& key : saved.keys) children = children->withChild(key, location->child(key));
    windows_[saved.path][saved.query.dump()] = Window{saved.query, children, true};
}

}  // namespace platform::cloud
