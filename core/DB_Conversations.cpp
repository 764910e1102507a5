#include "core/DB_Conversations.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Conversations::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by the members of a one-to-one
    // conversation: the one with a member is found without reading the others.
    return {kEntityName,
            {{conversationId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {conversation_type, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_counters, AttributeType::Text},
             {json_users, AttributeType::Text},
             {json_last_message, AttributeType::Text},
             {pair_members, AttributeType::Text}},
            {{ownerId, conversationId}, {ownerId, pair_members}}};
}

platform::store::FetchRequest DB_Conversations::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
