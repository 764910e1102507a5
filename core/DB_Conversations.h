#pragma once
// The local store's entity for a conversation as one logged user's device keeps it: one row per conversation and
// logged user. Declares the entity for the store's model; rows are read and written only by the conversations
// table manager, under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Conversations {
public:
    static constexpr const char* kEntityName = "DB_Conversations";

    static constexpr const char* conversationId = "conversationId";
    static constexpr const char* ownerId = "ownerId";
    static constexpr const char* conversation_type = "conversation_type";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_counters = "json_counters";
    static constexpr const char* json_users = "json_users";
    static constexpr const char* json_last_message = "json_last_message";
    // A one-to-one conversation's two member ids, the smaller first, joined by "/" (ids never hold one);
    // "" for any other conversation, none for a row stored before the column.
    static constexpr const char* pair_members = "pair_members";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
