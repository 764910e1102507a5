#pragma once
// The listeners of one Device's database client, by path: one view per location and query, the listeners attached
// through it, the listen that feeds it, and the locations the server has answered whole. A change of the client's
// view visits only the views on its path (ancestors, itself, below). Owned by the DatabaseClient and used under its
// lock; events leave as deliveries, which the client posts to the Device's main queue.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/database/detail/client_windows.h"
#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/detail/path_tree.h"
#include "platform/cloud/database/detail/view.h"
#include "platform/cloud/database/query.h"

namespace platform::cloud {

class DatabaseListenerRegistry {
public:
    using Deliveries = std::vector<std::function<void()>>;
    // How the registry reads the client's view: the data at a path, and whether it is known whole there.
    struct ViewReader {
        std::function<NodePtr(const DatabasePath&)> nodeAt;
        std::function<bool(const DatabasePath&)> complete;
        // A query's window at path: those children of the confirmed cache, with the pending writes applied over them.
        std::function<NodePtr(const DatabasePath&, const DatabaseClientWindows::Keys&)> window;
        // Whether a pending write changes path (at it, above or below it).
        std::function<bool(const DatabasePath&)> pending;
        // Whether the link to the server is up: a listen sent and not answered has its answer on the way.
        std::function<bool()> linked;
    };

    // Listen and unlisten messages go out through send (the client's link, while it has one).
    explicit DatabaseListenerRegistry(std::function<void(const ClientMessage&)> send) : send_(std::move(send)) {}

    // Attaches a listener; its first events are queued at once when the location is known whole (a range
    // without a limit, while online, waits for the window the server sends it instead).
    ObserverHandle add(const DatabasePath& path, const QueryParams& spec, DatabaseEventType type, EventCallback callback,
                       CancelCallback cancel, bool once, const ViewReader& reader, Deliveries& deliveries);
    // Detaches a listener attached at path (through any query); it receives nothing more.
    void remove(const DatabasePath& path, ObserverHandle handle);
    void removeAll(const DatabasePath& path);
    // Keeps the whole location listened to without listeners.
    void keepSynced(const DatabasePath& path, bool keep);
    // The view changed at paths: queues the events of every view they reach, and of the view of wholeListen (a
    // listen whose window came afresh; 0: none), which is refreshed whole.
    void changed(const std::vector<DatabasePath>& paths, const ViewReader& reader, Deliveries& deliveries,
                 uint64_t wholeListen = 0);

    // The server's first answer to a listen: its location is known whole from now on.
    void answered(uint64_t listenId);
    // The location a listen is for (null for an unknown listen; valid until the listen ends).
    const DatabasePath* listenPath(uint64_t listenId) const;
    // The server's window of a listen's query; false (nothing kept) for an unknown listen.
    bool windowReceived(uint64_t listenId, bool first, const std::vector<std::string_view>& entered, const std::vector<std::string>& left);
    DatabaseClientWindows& windows() { return windows_; }
    const DatabaseClientWindows& windows() const { return windows_; }
    // The server refused or ended a listen: its listeners are cancelled with error.
    void revoked(uint64_t listenId, const Error& error, Deliveries& deliveries);
    // Whether an answered listen (or a restored cache) holds the location whole.
    bool synced(const DatabasePath& path) const;
    void markSynced(const DatabasePath& path);
    std::vector<DatabasePath> syncedPaths() const;
    // The locations of the listens made and not ended (answered or not).
    std::vector<DatabasePath> listenedPaths() const;
    // Forgets what a restored cache held whole and the restored windows that no listen has taken over: only the
    // server's answers tell what is known from then on.
    void forgetRestored();
    // Sends every listen again (a new link).
    void resendListens() const;
    // Silences every listener (the client is going away).
    void silenceAll();

private:
    struct Registration {
        ObserverHandle handle = 0;
        DatabaseEventType type = DatabaseEventType::Value;
        EventCallback callback;
        CancelCallback cancel;
        std::shared_ptr<std::atomic<bool>> alive;
        bool once = false;
    };
    // One location and query: its view, its listeners and the listen that feeds it.
    struct ViewEntry {
        DatabasePath path;
        std::string queryId;
        std::unique_ptr<DatabaseView> view;
        std::shared_ptr<const QueryParams> spec;
        std::vector<Registration> registrations;
        uint64_t listenId = 0;  // 0 for the client's own .info node
        bool keepSynced = false;
        bool windowFed = false;  // the view was last given the query's window, not the whole location
    };
    using ViewsAt = std::map<std::string, ViewEntry>;  // by query identifier
    struct ListenState {
        DatabasePath path;
        std::string queryId;
        bool answered = false;
        bool windowed = false;  // answered with a window: the location is not known whole
        DatabaseClientWindows::Window* window = nullptr;  // its window once one arrived (forgotten with the listen)
    };

    // The entry of path and spec, made (and listened to) when missing.
    ViewEntry& entry(const DatabasePath& path, const QueryParams& spec);
    // silence: the listener gets nothing more, not even deliveries already queued.
    void removeRegistration(const DatabasePath& path, const std::string& queryId, ObserverHandle handle, bool silence);
    void dropViewIfUnused(const DatabasePath& path, const std::string& queryId);
    void forgetListen(uint64_t listenId);
    // Queues events for the entry's listeners (only: for that one alone, 0 for all).
    void deliver(ViewEntry& viewEntry, std::vector<ViewEvent> events, ObserverHandle only, Deliveries& deliveries);
    // Which children of the cached location a window shows: those it holds, and those a pending write made.
    struct WindowAdmission {
        const DatabaseClientWindows::Keys* window;
        const ViewReader* pending;  // null when no pending write touches the location
        const DatabasePath* path;
        bool operator()(std::string_view key) const;
    };
    // What the entry's view is given: the location when known whole, else the query's window when held; else
    // nothing. With keys, only those children can have changed since the view was last given the window: the
    // view then gets the whole cached location with admit telling which of its children the window holds.
    struct Source {
        NodePtr node;
        std::optional<WindowAdmission> admit;
    };
    std::optional<Source> source(ViewEntry& viewEntry, const ViewReader& reader, const DatabaseView::Keys* keys = nullptr) const;
    // Whether the entry's listen asked for a window that the server has not sent yet and is about to.
    bool windowOnTheWay(const ViewEntry& viewEntry, const ViewReader& reader) const;
    // The window the server sent for the entry's own listen, or nullptr (none yet, or only one restored).
    const DatabaseClientWindows::Keys* listenWindow(const ViewEntry& viewEntry) const;
    // Whether every listener of the entry is a single read, so that its view is dropped once it answers.
    static bool singleReads(const ViewEntry& viewEntry);
    static bool wants(const ViewEntry& viewEntry, DatabaseEventType type);
    static bool wantsValue(const ViewEntry& viewEntry);
    // The view's current events that a listener wants: the children shown when it listens to child-added
    // events, the value when to the value; for an entry, what any of its listeners wants.
    static std::vector<ViewEvent> currentEvents(const DatabaseView& view, bool children, bool value);
    static std::vector<ViewEvent> currentEvents(const ViewEntry& viewEntry);
    // The window held for the entry's query, or null.
    const DatabaseClientWindows::Keys* windowOf(const ViewEntry& viewEntry) const;

    std::function<void(const ClientMessage&)> send_;
    DatabasePathTree<ViewsAt> views_;
    DatabasePathTree<int> synced_;       // answered listens by path
    DatabasePathTree<bool> restored_;    // whole locations of a restored cache
    DatabaseClientWindows windows_;      // query windows held without their location
    std::map<uint64_t, ListenState> listens_;
    std::map<ObserverHandle, std::pair<DatabasePath, std::string>> handles_;
    uint64_t nextId_ = 1;  // listen ids and handles
};

}  // namespace platform::cloud
