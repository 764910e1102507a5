#include "platform/cloud/database/detail/listener_registry.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace platform::cloud {

ObserverHandle DatabaseListenerRegistry::add(const DatabasePath& path, const QueryParams& spec, DatabaseEventType type,
                                             EventCallback callback, CancelCallback cancel, bool once, const ViewReader& reader,
                                             Deliveries& deliveries) {
    const ObserverHandle handle = nextId_++;
    const std::string queryId = spec.identifier();
    ViewEntry& target = entry(path, spec);
    target.registrations.push_back(
        Registration{handle, type, std::move(callback), std::move(cancel), std::make_shared<std::atomic<bool>>(true), once});
    handles_[handle] = {path, queryId};
    if (target.view->started()) {
        deliver(target, currentEvents(*target.view, type == DatabaseEventType::ChildAdded, type == DatabaseEventType::Value), handle,
                deliveries);
    } else if (auto shown = source(target, reader)) {
        target.view->start(shown->node);
        deliver(target, currentEvents(target), 0, deliveries);
    }
    return handle;
}

void DatabaseListenerRegistry::remove(const DatabasePath& path, ObserverHandle handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end() || it->second.first != path) return;
    const std::string queryId = it->second.second;
    removeRegistration(path, queryId, handle, true);
}

void DatabaseListenerRegistry::removeAll(const DatabasePath& path) {
    std::vector<std::pair<std::string, ObserverHandle>> all;
    if (ViewsAt* at = views_.find(path)) {
        for (auto& [queryId, viewEntry] : *at) {
            for (auto& registration : viewEntry.registrations) all.emplace_back(queryId, registration.handle);
        }
    }
    for (const auto& [queryId, handle] : all) removeRegistration(path, queryId, handle, true);
}

void DatabaseListenerRegistry::keepSynced(const DatabasePath& path, bool keep) {
    if (path.isInfo()) return;
    const QueryParams whole;
    if (keep) {
        entry(path, whole).keepSynced = true;
        return;
    }
    ViewsAt* at = views_.find(path);
    if (!at) return;
    auto it = at->find(whole.identifier());
    if (it == at->end()) return;
    it->second.keepSynced = false;
    dropViewIfUnused(path, whole.identifier());
}

void DatabaseListenerRegistry::changed(const std::vector<DatabasePath>& paths, const ViewReader& reader, Deliveries& deliveries,
                                       uint64_t wholeListen) {
    // Which views the change reaches, and which of their children it can have touched (keys of paths, which
    // outlive the call). A change reaches few views, so they are kept in a list rather than a map.
    struct Reach {
        ViewEntry* entry;
        bool all = false;
        DatabaseView::Keys keys;
    };
    std::vector<Reach> reached;
    auto reach = [&reached](ViewEntry& viewEntry) -> Reach& {
        for (auto& known : reached) {
            if (known.entry == &viewEntry) return known;
        }
        return reached.emplace_back(Reach{&viewEntry});
    };
    for (const auto& path : paths) {
        views_.forEachOnPathAndBelow(
            path,
            [&](size_t depth, ViewsAt& entries) {
                for (auto& [queryId, viewEntry] : entries) {
                    Reach& target = reach(viewEntry);
                    if (depth == path.size()) {
                        target.all = true;
                    } else {
                        target.keys.push_back(path.key(depth));
                    }
                }
            },
            [&](const DatabasePath&, ViewsAt& entries) {
                for (auto& [queryId, viewEntry] : entries) reach(viewEntry).all = true;
            });
    }
    if (const auto listen = listens_.find(wholeListen); listen != listens_.end()) {
        ViewsAt* at = views_.find(listen->second.path);
        if (at && at->contains(listen->second.queryId)) reach(at->at(listen->second.queryId)).all = true;
    }
    // Views hear a change in the order of their paths and queries, whatever the order of the changed paths.
    if (reached.size() > 1) {
        std::sort(reached.begin(), reached.end(), [](const Reach& a, const Reach& b) {
            return a.entry->path != b.entry->path ? a.entry->path < b.entry->path : a.entry->queryId < b.entry->queryId;
        });
    }
    // Delivering to a view can only drop that view (a once listener), never another one, so the entries stay
    // valid while the list is walked.
    for (auto& [viewEntry, all, keys] : reached) {
        if (viewEntry->registrations.empty()) continue;
        if (!all && keys.size() > 1) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        }
        auto shown = source(*viewEntry, reader, all ? nullptr : &keys);
        if (!shown) continue;
        const NodePtr& node = shown->node;
        if (!viewEntry->view->started()) {
            viewEntry->view->start(node);
            deliver(*viewEntry, currentEvents(*viewEntry), 0, deliveries);
            continue;
        }
        // An admitting view can change with the same location: a child leaves the window and stays cached.
        if (node == viewEntry->view->node() && !shown->admit && !viewEntry->view->admitting()) continue;
        // A reference to the admission, which lives on here, fits in the function without a copy.
        DatabaseView::Admission admission;
        if (shown->admit) admission = std::cref(*shown->admit);
        deliver(*viewEntry,
                viewEntry->view->update(node, all ? nullptr : &keys, shown->admit ? &admission : nullptr, wantsValue(*viewEntry)), 0,
                deliveries);
    }
}

void DatabaseListenerRegistry::answered(uint64_t listenId) {
    auto it = listens_.find(listenId);
    if (it == listens_.end() || it->second.answered) return;
    it->second.answered = true;
    ++synced_.at(it->second.path);
}

void DatabaseListenerRegistry::revoked(uint64_t listenId, const Error& error, Deliveries& deliveries) {
    auto it = listens_.find(listenId);
    if (it == listens_.end()) return;
    const ListenState listen = it->second;
    ViewsAt* at = views_.find(listen.path);
    if (!at || !at->contains(listen.queryId)) return;
    ViewEntry& viewEntry = at->at(listen.queryId);
    for (auto& registration : viewEntry.registrations) {
        handles_.erase(registration.handle);
        if (registration.cancel) {
            deliveries.push_back([alive = registration.alive, cancel = registration.cancel, error] {
                if (alive->exchange(false)) cancel(error);
            });
        } else {
            registration.alive->store(false);
        }
    }
    viewEntry.registrations.clear();
    viewEntry.keepSynced = false;
    viewEntry.listenId = 0;  // the server has dropped it: nothing to unlisten
    forgetListen(listenId);
    dropViewIfUnused(listen.path, listen.queryId);
}

const DatabasePath* DatabaseListenerRegistry::listenPath(uint64_t listenId) const {
    auto it = listens_.find(listenId);
    return it == listens_.end() ? nullptr : &it->second.path;
}

bool DatabaseListenerRegistry::windowReceived(uint64_t listenId, bool first, const std::vector<std::string_view>& entered,
                                              const std::vector<std::string>& left) {
    auto it = listens_.find(listenId);
    if (it == listens_.end()) return false;
    ListenState& listen = it->second;
    // Once the window's place is known, later messages go straight to it.
    nlohmann::json query;
    if (!listen.window || first) {
        const ViewsAt* at = views_.find(listen.path);
        if (!at || !at->contains(listen.queryId)) return false;
        if (!listen.window) listen.window = &windows_.at(listen.path, listen.queryId);
        if (first) query = at->at(listen.queryId).spec->toJson();
    }
    listen.answered = true;
    DatabaseClientWindows::received(*listen.window, query, first, entered, left);
    return true;
}

const DatabaseClientWindows::Keys* DatabaseListenerRegistry::windowOf(const ViewEntry& viewEntry) const {
    if (const auto* answered = listenWindow(viewEntry)) return answered;
    return windows_.find(viewEntry.path, viewEntry.queryId);
}

const DatabaseClientWindows::Keys* DatabaseListenerRegistry::listenWindow(const ViewEntry& viewEntry) const {
    const auto it = listens_.find(viewEntry.listenId);
    return it != listens_.end() && it->second.window ? &it->second.window->keys : nullptr;
}

bool DatabaseListenerRegistry::WindowAdmission::operator()(std::string_view key) const {
    return window->contains(key) || (pending && pending->pending(path->child(std::string(key))));
}

std::optional<DatabaseListenerRegistry::Source> DatabaseListenerRegistry::source(ViewEntry& viewEntry, const ViewReader& reader,
                                                                               const DatabaseView::Keys* keys) const {
    const DatabasePath& path = viewEntry.path;
    const DatabaseClientWindows::Keys* window = windowOf(viewEntry);
    const bool windowStarted = viewEntry.windowFed && viewEntry.view->started();
    // A range without a limit is fed by its window whenever it has one, even once the location is known whole:
    // the server keeps that window equal to the range, and every child a pending write touches is admitted
    // too, so it shows what the whole location would, at the cost of the range instead of the location's.
    // Not started yet, it waits for its window when the server is about to send it, rather than start from a
    // walk of the whole location that another listen has just brought.
    const bool unlimited = !viewEntry.spec->limitFirst && !viewEntry.spec->limitLast;
    const bool fresh = !viewEntry.view->started();
    if (fresh && unlimited && !window && windowOnTheWay(viewEntry, reader)) return std::nullopt;
    if (fresh && !unlimited && singleReads(viewEntry) && !reader.pending(path)) {
        // A limited range read once (a page back through a conversation the phone follows whole) is answered
        // by the window the server sends for its own listen, which costs the page: a walk of the whole
        // location would cost its history, twice (the view's index, then the snapshot's window). A window
        // restored from disk may be stale against the location followed live, so only this listen's counts.
        // With a pending write in the location, which could push a child out of the window, the location
        // known whole answers as before.
        if (const DatabaseClientWindows::Keys* answered = listenWindow(viewEntry)) {
            viewEntry.windowFed = true;
            return Source{reader.window(path, *answered), std::nullopt};
        }
        if (windowOnTheWay(viewEntry, reader)) return std::nullopt;
    }
    const bool onWindow = window && unlimited && (fresh || windowStarted);
    if (!onWindow && reader.complete(path)) {
        viewEntry.windowFed = false;
        return Source{reader.nodeAt(path), std::nullopt};
    }
    if (!window) return std::nullopt;
    const bool incremental = keys && windowStarted;
    viewEntry.windowFed = true;
    if (!incremental) return Source{reader.window(path, *window), std::nullopt};
    // Child by child: a child is shown from the client's view when the window holds it or a pending write made it.
    return Source{reader.nodeAt(path), WindowAdmission{window, reader.pending(path) ? &reader : nullptr, &path}};
}

bool DatabaseListenerRegistry::windowOnTheWay(const ViewEntry& viewEntry, const ViewReader& reader) const {
    const auto it = listens_.find(viewEntry.listenId);
    return it != listens_.end() && it->second.windowed && !it->second.answered && reader.linked();
}

bool DatabaseListenerRegistry::wants(const ViewEntry& viewEntry, DatabaseEventType type) {
    return std::any_of(viewEntry.registrations.begin(), viewEntry.registrations.end(),
                       [type](const Registration& registration) { return registration.type == type; });
}

bool DatabaseListenerRegistry::wantsValue(const ViewEntry& viewEntry) { return wants(viewEntry, DatabaseEventType::Value); }

bool DatabaseListenerRegistry::singleReads(const ViewEntry& viewEntry) {
    return !viewEntry.keepSynced && !viewEntry.registrations.empty() &&
           std::all_of(viewEntry.registrations.begin(), viewEntry.registrations.end(),
                       [](const Registration& registration) { return registration.once; });
}

std::vector<ViewEvent> DatabaseListenerRegistry::currentEvents(const DatabaseView& view, bool children, bool value) {
    if (children) return view.currentEvents();
    // A view of the whole location (or of a range fed the whole of it) shows its node as it is: a value listener
    // needs nothing more, and a child-changed or child-removed one nothing at all, so the children shown are not
    // walked. An admitting view shows the window it builds, which costs the window only.
    if (!value) return {};
    if (view.admitting()) return view.currentEvents();
    return {ViewEvent{DatabaseEventType::Value, std::string(), view.node(), std::nullopt}};
}

std::vector<ViewEvent> DatabaseListenerRegistry::currentEvents(const ViewEntry& viewEntry) {
    return currentEvents(*viewEntry.view, wants(viewEntry, DatabaseEventType::ChildAdded), wantsValue(viewEntry));
}

bool DatabaseListenerRegistry::synced(const DatabasePath& path) const {
    bool found = false;
    synced_.forEachOnPath(path, [&](size_t, const int& count) {
        found = count > 0;
        return !found;
    });
    restored_.forEachOnPath(path, [&](size_t, const bool&) {
        found = true;
        return false;
    });
    return found;
}

std::vector<DatabasePath> DatabaseListenerRegistry::listenedPaths() const {
    std::vector<DatabasePath> paths;
    for (const auto& [id, listen] : listens_) paths.push_back(listen.path);
    return paths;
}

void DatabaseListenerRegistry::forgetRestored() {
    restored_ = {};
    std::set<const DatabaseClientWindows::Window*> inUse;
    for (const auto& [id, listen] : listens_) {
        if (listen.window) inUse.insert(listen.window);
    }
    windows_.forgetRestored(inUse);
}

void DatabaseListenerRegistry::markSynced(const DatabasePath& path) { restored_.at(path) = true; }

std::vector<DatabasePath> DatabaseListenerRegistry::syncedPaths() const {
    std::vector<DatabasePath> paths;
    synced_.forEachAll([&](const DatabasePath& path, const int& count) {
        if (count > 0 && !path.isInfo()) paths.push_back(path);
    });
    restored_.forEachAll([&](const DatabasePath& path, const bool&) { paths.push_back(path); });
    return paths;
}

void DatabaseListenerRegistry::resendListens() const {
    views_.forEachAll([&](const DatabasePath& path, const ViewsAt& at) {
        for (const auto& [queryId, viewEntry] : at) {
            if (viewEntry.listenId != 0) send_(ListenMessage{viewEntry.listenId, path.text(), viewEntry.spec->toJson()});
        }
    });
}

void DatabaseListenerRegistry::silenceAll() {
    views_.forEachAll([](const DatabasePath&, ViewsAt& at) {
        for (auto& [queryId, viewEntry] : at) {
            for (auto& registration : viewEntry.registrations) registration.alive->store(false);
        }
    });
}

DatabaseListenerRegistry::ViewEntry& DatabaseListenerRegistry::entry(const DatabasePath& path, const QueryParams& spec) {
    ViewsAt& at = views_.at(path);
    const std::string queryId = spec.identifier();
    auto it = at.find(queryId);
    if (it != at.end()) return it->second;
    ViewEntry& made = at[queryId];
    made.path = path;
    made.queryId = queryId;
    made.view = std::make_unique<DatabaseView>(spec);
    made.spec = std::make_shared<const QueryParams>(spec);
    if (!path.isInfo()) {
        made.listenId = nextId_++;
        listens_[made.listenId] = ListenState{path, queryId, false, spec.filtered()};
        send_(ListenMessage{made.listenId, path.text(), spec.toJson()});
    }
    return made;
}

void DatabaseListenerRegistry::removeRegistration(const DatabasePath& path, const std::string& queryId, ObserverHandle handle,
                                                  bool silence) {
    handles_.erase(handle);
    ViewsAt* at = views_.find(path);
    if (!at) return;
    auto it = at->find(queryId);
    if (it == at->end()) return;
    auto& registrations = it->second.registrations;
    auto registration = std::find_if(registrations.begin(), registrations.end(), [&](const Registration& r) { return r.handle == handle; });
    if (registration == registrations.end()) return;
    if (silence) registration->alive->store(false);
    registrations.erase(registration);
    dropViewIfUnused(path, queryId);
}

void DatabaseListenerRegistry::dropViewIfUnused(const DatabasePath& path, const std::string& queryId) {
    ViewsAt* at = views_.find(path);
    if (!at) return;
    auto it = at->find(queryId);
    if (it == at->end() || !it->second.registrations.empty()) return;
    if (it->second.keepSynced) {
        it->second.view->stop();
        return;
    }
    if (it->second.listenId != 0) {
        send_(UnlistenMessage{it->second.listenId});
        forgetListen(it->second.listenId);
    }
    at->erase(it);
    if (at->empty()) views_.erase(path);
}

void DatabaseListenerRegistry::forgetListen(uint64_t listenId) {
    auto it = listens_.find(listenId);
    if (it == listens_.end()) return;
    if (it->second.windowed) {
        windows_.forget(it->second.path, it->second.queryId);
    } else if (it->second.answered) {
        int* count = synced_.find(it->second.path);
        if (count && --*count == 0) synced_.erase(it->second.path);
    }
    listens_.erase(it);
}

void DatabaseListenerRegistry::deliver(ViewEntry& viewEntry, std::vector<ViewEvent> events, ObserverHandle only,
                                       Deliveries& deliveries) {
    if (events.empty()) return;
    const DatabasePath& path = viewEntry.path;
    const auto& registrations = viewEntry.registrations;
    // Event by event, each to every listener of its type: all listeners see one order of changes.
    std::set<ObserverHandle> fired;
    for (auto& event : events) {
        auto wants = [&](const Registration& registration) {
            return (only == 0 || registration.handle == only) && event.type == registration.type && !fired.contains(registration.handle);
        };
        // The last listener the event goes to takes its key and sibling; the others get copies.
        const auto last = std::find_if(registrations.rbegin(), registrations.rend(), wants);
        for (const auto& registration : registrations) {
            if (!wants(registration)) continue;
            const bool final = &registration == &*last;
            DataSnapshot snapshot = event.type == DatabaseEventType::Value
                                        ? DataSnapshot(path, event.node, viewEntry.spec)
                                        : DataSnapshot(path.child(final ? std::move(event.key) : event.key), event.node);
            deliveries.push_back([alive = registration.alive, callback = registration.callback, snapshot = std::move(snapshot),
                                  previous = final ? std::move(event.previousKey) : event.previousKey, once = registration.once] {
                if (once ? alive->exchange(false) : alive->load()) callback(snapshot, previous);
            });
            if (registration.once) fired.insert(registration.handle);
        }
    }
    if (fired.empty()) return;
    // The last removal can drop the entry itself.
    const DatabasePath at = path;
    const std::string queryId = viewEntry.queryId;
    for (ObserverHandle handle : fired) removeRegistration(at, queryId, handle, false);
}

}  // namespace platform::cloud
