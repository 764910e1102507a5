#include "core/DB_Conversations.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Conversations::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{conversationId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {conversation_type, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_counters, AttributeType::Text},
             {json_users, AttributeType::Text},
             {json_last_message, AttributeType::Text}},
            {{ownerId, conversationId}}};
}

platform::store::FetchRequest DB_Conversations::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
