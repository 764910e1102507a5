#pragma once
// A Device's database state on disk while offline persistence is on, in <library>/database: the confirmed cache
// with the locations it holds whole (so listeners are answered from it after a restart, even offline) and the
// requests the server has not answered yet (so they still go out, in order). Files are replaced whole, through a
// temporary file and a rename, so a crash leaves the old or the new copy. Owned by the DatabaseClient, used under
// its lock.
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/client_windows.h"
#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"

namespace platform::cloud {

class DatabaseClientCache {
public:
    struct Saved {
        NodePtr cache = Node::null();
        std::vector<DatabasePath> complete;
        std::vector<ClientMessage> requests;
        std::vector<DatabaseClientWindows::Saved> windows;
    };

    explicit DatabaseClientCache(std::filesystem::path folder);

    // What the files hold; unreadable parts are left out (and logged), never guessed at.
    Saved load() const;
    void saveRequests(const std::vector<ClientMessage>& requests) const;
    void saveCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                   const std::vector<DatabaseClientWindows::Saved>& windows) const;

private:
    std::filesystem::path folder_;
};

}  // namespace platform::cloud
