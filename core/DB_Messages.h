#pragma once
// The local store's entity for a message as one logged user's device keeps it: one row per message and logged
// user, with the columns its queries need and the message's parts as JSON text. Declares the entity for the
// store's model; rows are read and written only by the messages table manager, under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Messages {
public:
    static constexpr const char* kEntityName = "DB_Messages";

    static constexpr const char* messageId = "messageId";
    static constexpr const char* ownerId = "ownerId";
    static constexpr const char* conversationId = "conversationId";
    static constexpr const char* conversation_type = "conversation_type";
    static constexpr const char* message_type = "message_type";
    static constexpr const char* status = "status";
    static constexpr const char* timestamp_creation = "timestamp_creation";
    // details.availability_status, so the unread queries can leave hidden messages out.
    static constexpr const char* availability_status = "availability_status";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_media = "json_media";
    static constexpr const char* json_recipients = "json_recipients";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
