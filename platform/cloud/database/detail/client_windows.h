#pragma once
// The query windows a Device's database client holds complete without holding their location whole: for each
// location and query the server answers with a window, the keys of that window's children as the server last sent
// them (their values are in the client's confirmed cache). A view of such a query reads its window (with the
// pending writes on top) until its location is known whole, so a plain listen on the location still waits for
// everything. Windows of listens that ended are forgotten; windows restored from disk stay, to answer offline.
// Owned by the DatabaseListenerRegistry, used under the client's lock.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/path.h"

namespace platform::cloud {

class DatabaseClientWindows {
public:
    using Keys = std::set<std::string, std::less<>>;
    // A window as it is saved: its location, its query (QueryParams::toJson()) and its children's keys.
    struct Saved {
        DatabasePath path;
        nlohmann::json query;
        std::vector<std::string> keys;
    };

    struct Window {
        nlohmann::json query;
        Keys keys;
        bool restored = false;
    };
    // The window of the query queryId at path, made empty when missing. It stays where it is until forget(), so
    // that the messages of its listen reach it without a look-up.
    Window& at(const DatabasePath& path, const std::string& queryId);
    // The server's window message for window: first replaces it (query is its description, for saving), later
    // ones add the keys that entered and take out those that left.
    static void received(Window& window, const nlohmann::json& query, bool first, const std::vector<std::string_view>& entered,
                         const std::vector<std::string>& left);
    // The keys of the window, or nullptr when the query is not held complete.
    const Keys* find(const DatabasePath& path, const std::string& queryId) const;
    // The query's listen ended.
    void forget(const DatabasePath& path, const std::string& queryId);

    std::vector<Saved> saved() const;
    void restore(const Saved& saved);
    // Forgets the windows restored from disk that no listen has taken over (inUse: those listens hold).
    void forgetRestored(const std::set<const Window*>& inUse);

private:
    std::map<DatabasePath, std::map<std::string, Window, std::less<>>> windows_;  // by location, then query
};

}  // namespace platform::cloud
