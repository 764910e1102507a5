#include "core/DB_Users_Private_Conversations.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Users_Private_Conversations::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{userId, AttributeType::Text},
             {conversationId, AttributeType::Text},
             {timestamp_update, AttributeType::Integer},
             {json_details, AttributeType::Text}},
            {{userId, conversationId}}};
}

platform::store::FetchRequest DB_Users_Private_Conversations::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
