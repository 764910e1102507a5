#pragma once
// The local store's entity for a remote constant: one row per constant identifier, shared by every user of the
// device. Declares the entity for the store's model; rows are read and written only by the constants table
// manager, under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Constants {
public:
    static constexpr const char* kEntityName = "DB_Constants";

    static constexpr const char* constantId = "constantId";
    static constexpr const char* json_details = "json_details";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
