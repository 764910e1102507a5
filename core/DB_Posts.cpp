#include "core/DB_Posts.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Posts::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by the time its listener starts
    // from: the newest stored time and the rows of that millisecond are read through the index. A section's
    // posts, newest first, are a range of the section's index, and a creator's of the creator's.
    return {kEntityName,
            {{postId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {sectionId, AttributeType::Text},
             {conversationId, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {json_details, AttributeType::Text},
             {json_main, AttributeType::Text},
             {json_counters, AttributeType::Text},
             {creatorId, AttributeType::Text}},
            {{ownerId, postId},
             {ownerId, timestamp_creation},
             {ownerId, sectionId, timestamp_creation},
             {ownerId, creatorId, timestamp_creation}}};
}

platform::store::FetchRequest DB_Posts::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
