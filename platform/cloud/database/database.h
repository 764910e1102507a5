#pragma once
// The realtime database as a Device's code sees it: references to locations, queries, snapshots, listeners,
// writes, transactions, on-disconnect writes and the client's own ".info/connected" (false until the server
// first answers, then following the link) and ".info/serverTimeOffset". Database::of(device) is a light face on
// the Device's DatabaseClient (device.shared<DatabaseClient>()); copy it freely, call it from any thread.
#include <string_view>

#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/error.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class Database {
public:
    static Database of(Device& device);

    DatabaseReference reference() const;
    // "a/b" from the root; ".info/connected" reads the client's own state.
    DatabaseReference reference(std::string_view path) const;

    // Keeps the Device's cache and unsent writes across restarts of the application. Only before the first
    // use of the database: afterwards PersistenceLocked, as the hosted service answers.
    OptionalError setPersistenceEnabled(bool enabled) const;

private:
    explicit Database(DatabaseClient& client) : client_(client) {}
    DatabaseClient& client_;
};

}  // namespace platform::cloud
