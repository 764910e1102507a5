#pragma once
// The local store's entity for a member's public part, stored for one logged user: one row per member and logged
// user, with lower-cased search columns and the parts as JSON text. Declares the entity for the store's model;
// rows are read and written only by the public users table manager, under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Users_Public {
public:
    static constexpr const char* kEntityName = "DB_Users_Public";

    static constexpr const char* userId = "userId";
    static constexpr const char* ownerId = "ownerId";
    static constexpr const char* status = "status";
    static constexpr const char* firstname = "firstname";
    static constexpr const char* lastname = "lastname";
    static constexpr const char* city = "city";
    static constexpr const char* affiliation = "affiliation";
    static constexpr const char* specialization = "specialization";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_status = "json_status";
    static constexpr const char* json_counters = "json_counters";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
