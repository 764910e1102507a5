#pragma once
// The local store's entity for an invitation in a user's mailbox: one row per invitation and user. Declares the
// entity for the store's model; rows are read and written only by the invitations table manager, under the store
// lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Invitations {
public:
    static constexpr const char* kEntityName = "DB_Invitations";

    static constexpr const char* invitationId = "invitationId";
    static constexpr const char* userId = "userId";
    static constexpr const char* status = "status";
    static constexpr const char* timestamp_creation = "timestamp_creation";
    static constexpr const char* json_details = "json_details";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
