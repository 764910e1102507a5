#include "core/DB_Messages.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Messages::entity() {
    // Indexed by the key columns its table's queries look rows up by; the unread count and the oldest
    // unread message go by status (then time), so neither walks the conversation's history; the member's
    // unread totals by kind of conversation go by status and kind.
    return {kEntityName,
            {{messageId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {conversationId, AttributeType::Text},
             {conversation_type, AttributeType::Text},
             {message_type, AttributeType::Text},
             {status, AttributeType::Text},
             {timestamp_creation, AttributeType::Integer},
             {availability_status, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_media, AttributeType::Text},
             {json_recipients, AttributeType::Text}},
            {{ownerId, messageId},
             {ownerId, conversationId, timestamp_creation},
             {ownerId, conversationId, status, timestamp_creation},
             {ownerId, status, conversation_type}}};
}

platform::store::FetchRequest DB_Messages::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
