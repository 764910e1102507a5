/*
 * Passes each call straight to the Device's shared client, keeping no state of its own.
 */
#include "platform/cloud/database/database.h"

#include "platform/cloud/database/client.h"
#include "platform/runtime/device.h"

namespace platform::cloud {

// Holds the client by reference without owning it, so no copy may be used after that client is
// gone.
Database Database::of(Device& device) { return Database(device.shared<DatabaseClient>()); }

DatabaseReference Database::reference() const { return client_.reference(""); }

DatabaseReference Database::reference(std::string_view path) const { return client_.reference(path); }

OptionalError Database::setPersistenceEnabled(bool enabled) const { return client_.setPersistenceEnabled(enabled); }

}  // namespace platform::cloud
