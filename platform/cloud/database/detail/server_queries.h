#pragma once
// The server's listens whose query it answers with a window (an order with a range or a limit): the windows, one
// for all the listens of one query on one location, the indexes the rules declare, and after each commit the
// window messages of the listens it moved. Windows on indexed children or by key cost about their own size;
// others cost their whole location. Owned by the DatabaseServer and used under its lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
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
    // The keys a query with spec shows at path of root, in its order, found as a listen's first window is but
    // kept nowhere.
    std::vector<std::string> windowKeys(const DatabasePath& path, const QueryParams& spec, const NodePtr& root) const;
    // The tree went from before to after through puts: emits what each moved window's session must hear.
    void committed(const NodePtr& before, const NodePtr& after, const NodePuts& puts, const Emit& emit);

private:
    using Key = std::pair<uint64_t, uint64_t>;  // session, listen id
    using WindowId = std::pair<DatabasePath, std::string>;  // location, query identifier
    // One query's window on one location, kept once however many listens share it.
    struct Window {
        WindowId id;
        DatabaseQueryWindow window;
        std::set<Key> listens;
        Window(WindowId i, QueryParams spec) : id(std::move(i)), window(std::move(spec)) {}
    };

    std::unique_ptr<QueryChildSource> sourceFor(const DatabasePath& path, const QueryParams& spec, const NodePtr& root) const;
    static WindowMessage message(const DatabasePath& path, const DatabaseQueryWindow::Change& change, const NodePtr& root);

    DatabaseIndexes indexes_;
    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::map<Key, Window*> listens_;
    DatabasePathTree<std::vector<Window*>> byPath_;
};

}  // namespace platform::cloud
