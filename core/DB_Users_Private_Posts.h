#pragma once
// The local store's entity for a user's state on one post: one row per user and post. Declares the entity for
// the store's model; rows are read and written only by the private users table manager, under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Users_Private_Posts {
public:
    static constexpr const char* kEntityName = "DB_Users_Private_Posts";

    static constexpr const char* userId = "userId";
    static constexpr const char* postId = "postId";
    static constexpr const char* timestamp_update = "timestamp_update";
    static constexpr const char* json_details = "json_details";
    // The row's status ("FAVORITE" for a favourite), none for a row stored before the column.
    static constexpr const char* status = "status";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
