/*
 * Keeps one window per query and location, shared by the listens that ask for it, and turns each
 * commit into the messages those listens must hear. A window is reached by location and query
 * identifier when a listen joins, by listen when one ends, and by location when puts arrive;
 * listen() and unlisten() keep the three maps in step. committed() first brings the indexes up to
 * date, then refills or updates the windows the puts reach, and emits last.
 */
#include "platform/cloud/database/detail/server_queries.h"

#include <algorithm>
#include <set>

namespace platform::cloud {

void DatabaseServerQueries::setIndexes(std::vector<RuleIndex> declared, const NodePtr& root) {
    indexes_.reset(std::move(declared), root);
}

WindowMessage DatabaseServerQueries::listen(uint64_t session, uint64_t listenId, const DatabasePath& path, const QueryParams& spec,
                                            const NodePtr& root) {
    // A listen id used again replaces its earlier listen; otherwise the old window would still
    // hold the key and go on reporting to it.
    unlisten(session, listenId);
    WindowId id{path, spec.identifier()};
    auto found = windows_.find(id);
    DatabaseQueryWindow::Change change;
    if (found == windows_.end()) {
        auto made = std::make_unique<Window>(id, spec);
        // byPath_ and listens_ hold bare pointers while windows_ owns the window; the unique_ptr
        // keeps its address the same when it is moved into the map.
        byPath_.at(path).push_back(made.get());
        const NodePtr location = nodeAt(root, path);
        auto child = [&location](const std::string& key) { return location->child(key); };
        // A new window has no earlier tree to compare with, so one lookup serves as both before
        // and after.
        change = made->window.reset(*sourceFor(path, spec, root), child, child);
        found = windows_.emplace(std::move(id), std::move(made)).first;
    } else {
        // The window is up to date with root: a listen that joins it starts from all it shows.
        change.entered = found->second->window.keys();
    }
    Window& window = *found->second;
    window.listens.insert({session, listenId});
    listens_[{session, listenId}] = &window;
    WindowMessage first = message(path, change, root);
    first.listenId = listenId;
    first.first = true;
    return first;
}

std::vector<std::string> DatabaseServerQueries::windowKeys(const DatabasePath& path, const QueryParams& spec,
                                                          const NodePtr& root) const {
    DatabaseQueryWindow window(spec);
    const NodePtr location = nodeAt(root, path);
    auto child = [&location](const std::string& key) { return location->child(key); };
    window.reset(*sourceFor(path, spec, root), child, child);
    return window.keys();
}

void DatabaseServerQueries::unlisten(uint64_t session, uint64_t listenId) {
    auto it = listens_.find({session, listenId});
    if (it == listens_.end()) return;
    Window* window = it->second;
    listens_.erase(it);
    window->listens.erase({session, listenId});
    if (!window->listens.empty()) return;
    // Copied out, so that the key used for the erasures does not live in the very window that
    // windows_.erase destroys.
    const WindowId id = window->id;
    if (auto* list = byPath_.find(id.first)) {
        // The pointer must leave byPath_ before the window is destroyed, or the next commit here
        // would follow it into freed memory.
        std::erase(*list, window);
        if (list->empty()) byPath_.erase(id.first);
    }
    windows_.erase(id);
}

void DatabaseServerQueries::committed(const NodePtr& before, const NodePtr& after, const NodePuts& puts, const Emit& emit) {
    // Comes before the early return, since the indexes must follow each commit even while no
    // window exists, and before the windows, since sourceFor reads the indexes as they stand after
    // the commit.
    indexes_.update(before, after, puts);
    if (windows_.empty()) return;
    // Which windows the puts reach: whole (a put at or above the location) or through some of its children.
    std::map<Window*, std::set<std::string>> touched;
    std::set<Window*> whole;
    for (const auto& [path, value] : puts) {
        byPath_.forEachOnPathAndBelow(
            path,
            [&](size_t depth, std::vector<Window*>& list) {
                for (Window* window : list) {
                    // For a put at a/b/c, a window at a/b/c is met at depth 3 and is whole; one at
                    // a is met at depth 1 and is touched through its child key(1), b.
                    if (depth == path.size()) {
                        whole.insert(window);
                    } else {
                        touched[window].insert(path.key(depth));
                    }
                }
            },
            [&](const DatabasePath&, std::vector<Window*>& list) { whole.insert(list.begin(), list.end()); });
    }
    // Each moved window's message goes to each of its listens, in the order of the listens, so that messages
    // leave in one order whatever the addresses.
    std::map<Key, std::shared_ptr<const WindowChange>> outgoing;
    auto report = [&](const Window& window, const DatabaseQueryWindow::Change& change) {
        if (change.empty()) return;
        // Built once per window; its listens share the one WindowChange, and only the listen id
        // differs in what each is sent.
        auto shared = message(window.id.first, change, after).change;
        for (const Key& listen : window.listens) outgoing[listen] = shared;
    };
    for (Window* window : whole) {
        const DatabasePath& path = window->id.first;
        const NodePtr old = nodeAt(before, path);
        const NodePtr now = nodeAt(after, path);
        report(*window, window->window.reset(*sourceFor(path, window->window.spec(), after),
                                             [&old](const std::string& key) { return old->child(key); },
                                             [&now](const std::string& key) { return now->child(key); }));
    }
    for (const auto& [window, keys] : touched) {
        // A window reached both ways was already reset against after, which holds its child puts
        // as well.
        if (whole.contains(window)) continue;
        const DatabasePath& path = window->id.first;
        const NodePtr old = nodeAt(before, path);
        const NodePtr now = nodeAt(after, path);
        std::vector<DatabaseQueryWindow::ChildChange> changes;
        for (const auto& key : keys) {
            NodePtr was = old->child(key);
            NodePtr is = now->child(key);
            // Compares the node pointers, not the contents: a child that is one and the same node
            // in both trees is left out. Several puts below one child give a single change, from
            // its state before the commit to its state after.
            if (was != is) changes.push_back({key, std::move(was), std::move(is)});
        }
        if (changes.empty()) continue;
        // Passed as a function, so that a source, which may cost a scan of the whole location, is
        // made only if the window calls for it.
        report(*window, window->window.update([&] { return sourceFor(path, window->window.spec(), after); }, changes));
    }
    for (auto& [listen, change] : outgoing) emit(listen.first, WindowMessage{listen.second, false, std::move(change)});
}

std::unique_ptr<QueryChildSource> DatabaseServerQueries::sourceFor(const DatabasePath& path, const QueryParams& spec,
                                                                   const NodePtr& root) const {
    if (spec.order == QueryParams::Order::Key) return QueryChildSource::byKey(nodeAt(root, path));
    if (const QueryEntrySet* index = indexes_.find(path, spec)) return QueryChildSource::indexed(*index);
    // Not indexed: still answered, at the cost of the whole location.
    return QueryChildSource::scanned(nodeAt(root, path), spec);
}

// Entered and changed children both become puts with their value in root, while left ones go by
// key alone. The listen id stays 0 here: listen() fills it in, and committed() takes only the
// shared change.
WindowMessage DatabaseServerQueries::message(const DatabasePath& path, const DatabaseQueryWindow::Change& change, const NodePtr& root) {
    auto shared = std::make_shared<WindowChange>();
    shared->left = change.left;
    const NodePtr location = nodeAt(root, path);
    // The children's paths as text, without building each child's path first.
    const std::string prefix = path.isRoot() ? std::string() : path.text();
    shared->puts.reserve(change.entered.size() + change.changed.size());
    for (const auto* keys : {&change.entered, &change.changed}) {
        for (const auto& key : *keys) shared->puts.push_back({prefix + '/' + key, location->child(key)});
    }
    return WindowMessage{0, false, std::move(shared)};
}

}  // namespace platform::cloud
