#include "core/DB_Posts.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Posts::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{postId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {sectionId, AttributeType::Text},
             {conversationId, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {json_details, AttributeType::Text},
             {json_main, AttributeType::Text},
             {json_counters, AttributeType::Text}},
            {{ownerId, postId}}};
}

platform::store::FetchRequest DB_Posts::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
