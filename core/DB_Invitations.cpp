#include "core/DB_Invitations.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Invitations::entity() {
    // Indexed by the key columns its table's queries look rows up by, by the time its listener starts
    // from (the newest stored time and the rows of that millisecond are read through the index), and by
    // status: the pending ones are read without the answered ones, which only ever grow.
    return {kEntityName,
            {{invitationId, AttributeType::Text},
             {userId, AttributeType::Text},
             {status, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {json_details, AttributeType::Text}},
            {{userId, invitationId}, {userId, timestamp_creation}, {userId, status}}};
}

platform::store::FetchRequest DB_Invitations::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
