#pragma once
// The local store's entity for a user's private part: one row per user, keyed by the user whose data it holds.
// Declares the entity for the store's model; rows are read and written only by the private users table manager,
// under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Users_Private {
public:
    static constexpr const char* kEntityName = "DB_Users_Private";

    static constexpr const char* userId = "userId";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_counters = "json_counters";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
