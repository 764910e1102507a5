#include "core/DB_Users_Private_Posts.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Users_Private_Posts::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{userId, AttributeType::Text},
             {postId, AttributeType::Text},
             {timestamp_update, AttributeType::Integer},
             {json_details, AttributeType::Text}},
            {{userId, postId}}};
}

platform::store::FetchRequest DB_Users_Private_Posts::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
