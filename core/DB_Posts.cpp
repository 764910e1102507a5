#include "core/DB_Posts.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Posts::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by the time its listener starts
    // from: the newest stored time and the rows of that millisecond are read through the index. A section's
    // posts, newest first, are a range of the section's index, and a creator's of the creator's. The badges
    // count the posts of one member state in a section (and an older file's rows without one are found) as a
    // range of the state's index; a discussion's post is found by its conversation.
    return {kEntityName,
            {{postId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {sectionId, AttributeType::Text},
             {conversationId, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {json_details, AttributeType::Text},
             {json_main, AttributeType::Text},
             {json_counters, AttributeType::Text},
             {creatorId, AttributeType::Text},
             {member_state, AttributeType::Integer}},
            {{ownerId, postId},
             {ownerId, timestamp_creation},
             {ownerId, sectionId, timestamp_creation},
             {ownerId, creatorId, timestamp_creation},
             {ownerId, member_state, sectionId, timestamp_creation},
             {ownerId, conversationId}}};
}

platform::store::FetchRequest DB_Posts::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
