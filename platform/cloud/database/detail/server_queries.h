#pragma once
// The server's listens whose query it answers with a window (an order with a range or a limit): each listen's
// window, the indexes the rules declare, and after each commit the window messages of the listens it moved.
// Windows on indexed children or by key cost about their own size; others cost their whole location. Owned by
// the DatabaseServer and used under its lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/detail/path_tree.h"
#include "platform/cloud/database/detail/query_indexes.h"
#include "platform/cloud/database/detail/query_window.h"

namespace platform::cloud {

class DatabaseServerQueries {
public:
    using Emit = std::function<void(uint64_t session, WindowMessage message)>;

    // The rules' indexes, built over root.
    void setIndexes(std::vector<RuleIndex> declared, const NodePtr& root);
    // A listen of a filtered query starts on root; answers its first window.
    WindowMessage listen(uint64_t session, uint64_t listenId, const DatabasePath& path, const QueryParams& spec, const NodePtr& root);
    void unlisten(uint64_t session, uint64_t listenId);
    // The tree went from before to after through puts: emits what each moved window's session must hear.
    void committed(const NodePtr& before, const NodePtr& after, const NodePuts& puts, const Emit& emit);

private:
    struct Listen {
        uint64_t session = 0;
        uint64_t listenId = 0;
        DatabasePath path;
        DatabaseQueryWindow window;
        Listen(uint64_t s, uint64_t id, DatabasePath p, QueryParams spec)
            : session(s), listenId(id), path(std::move(p)), window(std::move(spec)) {}
    };
    using Key = std::pair<uint64_t, uint64_t>;  // session, listen id

    std::unique_ptr<QueryChildSource> sourceFor(const DatabasePath& path, const QueryParams& spec, const NodePtr& root) const;
    static WindowMessage message(const Listen& listen, const DatabaseQueryWindow::Change& change, const NodePtr& root);

    DatabaseIndexes indexes_;
    std::map<Key, std::unique_ptr<Listen>> listens_;
    DatabasePathTree<std::vector<Listen*>> byPath_;
};

}  // namespace platform::cloud
