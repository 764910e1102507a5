#include "core/DB_Invitations.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Invitations::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by the time its listener starts
    // from: the newest stored time and the rows of that millisecond are read through the index.
    return {kEntityName,
            {{invitationId, AttributeType::Text},
             {userId, AttributeType::Text},
             {status, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {json_details, AttributeType::Text}},
            {{userId, invitationId}, {userId, timestamp_creation}}};
}

platform::store::FetchRequest DB_Invitations::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
