#pragma once
// The local store's entity for a post as one logged user's device keeps it: one row per post and logged user.
// Declares the entity for the store's model; rows are read and written only by the posts table manager, under
// the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Posts {
public:
    static constexpr const char* kEntityName = "DB_Posts";

    static constexpr const char* postId = "postId";
    static constexpr const char* ownerId = "ownerId";
    static constexpr const char* sectionId = "sectionId";
    static constexpr const char* conversationId = "conversationId";
    static constexpr const char* timestamp_creation = "timestamp_creation";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_main = "json_main";
    static constexpr const char* json_counters = "json_counters";
    // The details' creator, none for a row stored before the column.
    static constexpr const char* creatorId = "creatorId";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
