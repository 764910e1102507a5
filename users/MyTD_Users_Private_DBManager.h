#pragma once
// The private user tables: per user one DB_Users_Private row (private details and counters) and one row
// per conversation (DB_Users_Private_Conversations) and per post (DB_Users_Private_Posts) holding that
// row's state as JSON. Rows are keyed by the user whose private data they hold: the logged user's rows by
// the authenticated user id, another user's node read from the cloud by that user's id. Held by the store
// owner (MyTandivo dbManager usersPrivateDBManager); any thread may call it. Every operation, lookups and
// converters included, holds the store lock from start to end, and every row write saves at once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/object.h"
#include "users/MyTD_User_Private.h"

namespace tandivo {

class MyTD_Users_Private_DBManager {
public:
    MyTD_Users_Private_DBManager() = default;
    MyTD_Users_Private_DBManager(const MyTD_Users_Private_DBManager&) = delete;
    MyTD_Users_Private_DBManager& operator=(const MyTD_Users_Private_DBManager&) = delete;

    // Row lookups: the first row of the key, or none; every row of the user, unsorted.
    std::optional<platform::store::Object> getDBUser(const std::string& userId);
    std::optional<platform::store::Object> getDBUserWithConversation(const std::string& userId,
                                                                     const std::string& conversationId);
    std::vector<platform::store::Object> getDBUser_Conversations(const std::string& userId);
    std::optional<platform::store::Object> getDBUserWithPost(const std::string& userId, const std::string& postId);
    std::vector<platform::store::Object> getDBUser_Posts(const std::string& userId);

    // Record reads. The private record comes with its details and counters only (its rows live in the
    // other two tables). The lists hold every stored row in fetch order, "___INITIALIZATION___" included.
    std::optional<MyTD_User_Private> getUserPrivateById(const std::string& userId);
    MyTD_User_Private_Conversations getUserPrivateConversationsById(const std::string& userId);
    std::optional<MyTD_User_Private_Conversation> getUserPrivateConversationById(const std::string& userId,
                                                                                 const std::string& conversationId);
    MyTD_User_Private_Posts getUserPrivatePostsById(const std::string& userId);
    std::optional<MyTD_User_Private_Post> getUserPrivatePostById(const std::string& userId,
                                                                 const std::string& postId);
    // The post ids of the user's rows with that status ("FAVORITE"), read through the status's index however
    // many rows the user has (rows stored before the status was kept are given theirs first); no set order.
    std::vector<std::string> getUserPrivatePostIdsWithStatus(const std::string& userId, const std::string& status);
    // The largest timestamp_update among the user's rows; 0 without rows.
    int64_t getUserPrivateConversationMaxTimestamp(const std::string& userId);
    int64_t getUserPrivatePostMaxTimestamp(const std::string& userId);

    // The stored private record, or a reset one when the user has none, takes the dictionary (the whole
    // node's parts it names; only its counters; only its details), its details and counters are stored,
    // and it is answered with whatever rows the dictionary gave.
    MyTD_User_Private insertUpdateUserPrivate(const std::string& userId, const nlohmann::json& dictionary);
    MyTD_User_Private insertUpdateUserPrivateCounters(const std::string& userId, const nlohmann::json& dictionary);
    MyTD_User_Private insertUpdateUserPrivateDetails(const std::string& userId, const nlohmann::json& dictionary);

    // Stores the row as it is, under its own conversationId.
    void insertUpdateUserPrivateConversation(const std::string& userId, const MyTD_User_Private_Conversation& row);
    // The row of (user, conversationId) is replaced by the dictionary (reset first, so nothing of the
    // stored row survives) and stored under the dictionary's conversationId, or under conversationId when
    // the dictionary has none. Answers the stored row.
    MyTD_User_Private_Conversation insertUpdateUserPrivateConversation(const std::string& userId,
                                                                       const std::string& conversationId,
                                                                       const nlohmann::json& dictionary);
    // Each row in list order, as the dictionary form with the row's own id and DATA_FOR_DATABASE dictionary.
    void insertUpdateUserPrivateConversations(const std::string& userId,
                                              const MyTD_User_Private_Conversations& conversations);
    // Each mapping of the dictionary in key order, as the dictionary form with its key.
    void insertUpdateUserPrivateConversations(const std::string& userId, const nlohmann::json& dictionary);

    // The same four for post rows.
    void insertUpdateUserPrivatePost(const std::string& userId, const MyTD_User_Private_Post& row);
    MyTD_User_Private_Post insertUpdateUserPrivatePost(const std::string& userId, const std::string& postId,
                                                       const nlohmann::json& dictionary);
    void insertUpdateUserPrivatePosts(const std::string& userId, const MyTD_User_Private_Posts& posts);
    void insertUpdateUserPrivatePosts(const std::string& userId, const nlohmann::json& dictionary);

    // Row writers: find the row by its key (made when missing), write its JSON (and update time), save.
    void saveUserPrivate(const MyTD_User_Private& userPrivate, const std::string& userId);
    void saveUserPrivateConversation(const MyTD_User_Private_Conversation& row, const std::string& userId);
    void saveUserPrivatePost(const MyTD_User_Private_Post& row, const std::string& userId);

    // Row converters: a JSON column that is missing or does not parse leaves its part reset.
    MyTD_User_Private userPrivateFromDB(const platform::store::Object& row);
    MyTD_User_Private_Conversation userPrivateConversationFromDB(const platform::store::Object& row);
    MyTD_User_Private_Post userPrivatePostFromDB(const platform::store::Object& row);
    MyTD_User_Private_Conversations userPrivateConversationsFromDB(const std::vector<platform::store::Object>& rows);
    MyTD_User_Private_Posts userPrivatePostsFromDB(const std::vector<platform::store::Object>& rows);
};

}  // namespace tandivo
