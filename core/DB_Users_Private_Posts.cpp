#include "core/DB_Users_Private_Posts.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Users_Private_Posts::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by the time its listener starts
    // from: the newest stored time and the rows of that millisecond are read through the index. The
    // member's favourites are a range of the status's index.
    return {kEntityName,
            {{userId, AttributeType::Text},
             {postId, AttributeType::Text},
             {timestamp_update, AttributeType::Integer},
             {json_details, AttributeType::Text},
             {status, AttributeType::Text}},
            {{userId, postId}, {userId, timestamp_update}, {userId, status}}};
}

platform::store::FetchRequest DB_Users_Private_Posts::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
