#include "platform/cloud/database/detail/server_queries.h"

#include <algorithm>
#include <set>

namespace platform::cloud {

void DatabaseServerQueries::setIndexes(std::vector<RuleIndex> declared, const NodePtr& root) {
    indexes_.reset(std::move(declared), root);
}

WindowMessage DatabaseServerQueries::listen(uint64_t session, uint64_t listenId, const DatabasePath& path, const QueryParams& spec,
                                            const NodePtr& root) {
    unlisten(session, listenId);
    auto made = std::make_unique<Listen>(session, listenId, path, spec);
    Listen& listen = *made;
    listens_[{session, listenId}] = std::move(made);
    byPath_.at(path).push_back(&listen);
    const NodePtr location = nodeAt(root, path);
    auto child = [&location](const std::string& key) { return location->child(key); };
    const auto change = listen.window.reset(*sourceFor(path, spec, root), child, child);
    WindowMessage first = message(listen, change, root);
    first.first = true;
    return first;
}

void DatabaseServerQueries::unlisten(uint64_t session, uint64_t listenId) {
    auto it = listens_.find({session, listenId});
    if (it == listens_.end()) return;
    const DatabasePath path = it->second->path;
    if (auto* list = byPath_.find(path)) {
        std::erase(*list, it->second.get());
        if (list->empty()) byPath_.erase(path);
    }
    listens_.erase(it);
}

void DatabaseServerQueries::committed(const NodePtr& before, const NodePtr& after, const NodePuts& puts, const Emit& emit) {
    indexes_.update(before, after, puts);
    if (listens_.empty()) return;
    // Which windows the puts reach: whole (a put at or above the location) or through some of its children.
    // Keyed by session and listen, so that messages leave in one order whatever the addresses.
    std::map<Key, std::set<std::string>> touched;
    std::set<Key> whole;
    for (const auto& [path, value] : puts) {
        byPath_.forEachOnPath(path, [&](const DatabasePath& at, std::vector<Listen*>& list) {
            for (Listen* listen : list) {
                if (at.size() == path.size()) {
                    whole.insert({listen->session, listen->listenId});
                } else {
                    touched[{listen->session, listen->listenId}].insert(path.key(at.size()));
                }
            }
            return true;
        });
        byPath_.forEachBelow(path, [&](const DatabasePath&, std::vector<Listen*>& list) {
            for (Listen* listen : list) whole.insert({listen->session, listen->listenId});
        });
    }
    auto report = [&](Listen& listen, const DatabaseQueryWindow::Change& change) {
        if (!change.empty()) emit(listen.session, message(listen, change, after));
    };
    for (const Key& listenKey : whole) {
        Listen* listen = listens_.at(listenKey).get();
        const NodePtr old = nodeAt(before, listen->path);
        const NodePtr now = nodeAt(after, listen->path);
        report(*listen, listen->window.reset(*sourceFor(listen->path, listen->window.spec(), after),
                                             [&old](const std::string& key) { return old->child(key); },
                                             [&now](const std::string& key) { return now->child(key); }));
    }
    for (const auto& [listenKey, keys] : touched) {
        if (whole.contains(listenKey)) continue;
        Listen* listen = listens_.at(listenKey).get();
        const NodePtr old = nodeAt(before, listen->path);
        const NodePtr now = nodeAt(after, listen->path);
        std::vector<DatabaseQueryWindow::ChildChange> changes;
        for (const auto& key : keys) {
            NodePtr was = old->child(key);
            NodePtr is = now->child(key);
            if (was != is) changes.push_back({key, std::move(was), std::move(is)});
        }
        if (changes.empty()) continue;
        report(*listen, listen->window.update([&] { return sourceFor(listen->path, listen->window.spec(), after); }, changes));
    }
}

std::unique_ptr<QueryChildSource> DatabaseServerQueries::sourceFor(const DatabasePath& path, const QueryParams& spec,
                                                                   const NodePtr& root) const {
    if (spec.order == QueryParams::Order::Key) return QueryChildSource::byKey(nodeAt(root, path));
    if (const QueryEntrySet* index = indexes_.find(path, spec)) return QueryChildSource::indexed(*index);
    // Not indexed: still answered, at the cost of the whole location.
    return QueryChildSource::scanned(nodeAt(root, path), spec);
}

WindowMessage DatabaseServerQueries::message(const Listen& listen, const DatabaseQueryWindow::Change& change, const NodePtr& root) {
    WindowMessage message{listen.listenId, false, {}, change.left};
    const NodePtr location = nodeAt(root, listen.path);
    for (const auto* keys : {&change.entered, &change.changed}) {
        for (const auto& key : *keys) message.puts.push_back({listen.path.child(key).text(), location->child(key)});
    }
    return message;
}

}  // namespace platform::cloud
