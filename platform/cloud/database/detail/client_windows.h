#pragma once
// The query windows a Device's database client holds complete without holding their location whole: for each
// location and query the server answers with a window, the children of that window as the server last sent them.
// A view of such a query reads its window (with the pending writes on top) until its location is known whole, so a
// plain listen on the location still waits for everything. Windows of listens that ended are forgotten; windows
// restored from disk stay, to answer offline. Owned by the DatabaseListenerRegistry, used under the client's lock.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"

namespace platform::cloud {

class DatabaseClientWindows {
public:
    // A window as it is saved: its location, its query (QueryParams::toJson()) and its children's keys.
    struct Saved {
        DatabasePath path;
        nlohmann::json query;
        std::vector<std::string> keys;
    };

    // The server's window message for the query queryId at path: first replaces the window (query is its
    // description, for saving), later ones set the children given and take out the keys that left.
    void received(const DatabasePath& path, const std::string& queryId, const nlohmann::json& query, bool first,
                  const std::vector<std::pair<std::string, NodePtr>>& children, const std::vector<std::string>& left);
    // The children of the window, or nullptr when the query is not held complete.
    const NodePtr* find(const DatabasePath& path, const std::string& queryId) const;
    // The query's listen ended.
    void forget(const DatabasePath& path, const std::string& queryId);

    std::vector<Saved> saved() const;
    // A saved window, its children read from the restored cache.
    void restore(const Saved& saved, const NodePtr& cache);

private:
    struct Window {
        nlohmann::json query;
        NodePtr children = Node::null();
        bool restored = false;
    };
    std::map<DatabasePath, std::map<std::string, Window, std::less<>>> windows_;  // by location, then query
};

}  // namespace platform::cloud
