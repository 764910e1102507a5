#pragma once
// The local store's entity for a post as one logged user's device keeps it: one row per post and logged user.
// Declares the entity for the store's model; rows are read and written only by the posts table manager, under
// the store lock.
#include <cstdint>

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
    // How the badges count the post for the row's owner, one of the kMember values; none for a row stored
    // before the column.
    static constexpr const char* member_state = "member_state";
    // Hidden ("DISABLED"): no badge counts it.
    static constexpr int64_t kMemberHidden = 0;
    // Shown, and the owner has no row of their own for it.
    static constexpr int64_t kMemberNoRow = 1;
    // Shown, the owner's row says not opened.
    static constexpr int64_t kMemberUnopened = 2;
    // Shown and opened.
    static constexpr int64_t kMemberOpened = 3;

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
