#include "platform/cloud/database/detail/client_windows.h"

namespace platform::cloud {

void DatabaseClientWindows::received(const DatabasePath& path, const std::string& queryId, const nlohmann::json& query, bool first,
                                     const std::vector<std::pair<std::string, NodePtr>>& children,
                                     const std::vector<std::string>& left) {
    Window& window = windows_[{path, queryId}];
    if (first) window = Window{query, Node::null(), false};
    NodePtr node = window.children;
    for (const auto& key : left) node = node->withChild(key, Node::null());
    for (const auto& [key, child] : children) node = node->withChild(key, child);
    window.children = std::move(node);
}

const NodePtr* DatabaseClientWindows::find(const DatabasePath& path, const std::string& queryId) const {
    auto it = windows_.find({path, queryId});
    return it == windows_.end() ? nullptr : &it->second.children;
}

void DatabaseClientWindows::forget(const DatabasePath& path, const std::string& queryId) {
    auto it = windows_.find({path, queryId});
    if (it != windows_.end() && !it->second.restored) windows_.erase(it);
}

std::vector<DatabaseClientWindows::Saved> DatabaseClientWindows::saved() const {
    std::vector<Saved> all;
    for (const auto& [where, window] : windows_) {
        Saved saved{where.first, window.query, {}};
        for (auto it = window.children->children().begin(); !it.done(); it.next()) saved.keys.push_back(it.key());
        all.push_back(std::move(saved));
    }
    return all;
}

void DatabaseClientWindows::restore(const Saved& saved, const NodePtr& cache) {
    const NodePtr location = nodeAt(cache, saved.path);
    NodePtr children = Node::null();
    for (const auto& key : saved.keys) children = children->withChild(key, location->child(key));
    windows_[{saved.path, saved.query.dump()}] = Window{saved.query, children, true};
}

}  // namespace platform::cloud
