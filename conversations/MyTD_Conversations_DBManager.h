#pragma once
// The conversation table: one DB_Conversations row per conversation and logged user, holding the
// conversation's four parts as JSON and its type for the lists. Turns rows into MyTD_Conversation records
// and back, merges single parts into the stored row, and answers the lookups and the lists by type. Held
// by the store owner (MyTandivo dbManager conversationsDBManager); any thread may call it. Each operation
// holds the store lock from its first fetch to its save, so an insert-or-update is one step for every
// other user of the store. The operations never read the cloud and never post events: callers do.
//
// Rows belong to the logged user they were stored for: with nobody logged in nothing is read (none or an
// empty list) and nothing is written (the insert-or-update operations still answer the merged record).
// Rows are never deleted; a conversation whose details say "DISABLED" is left out of the lists but still
// found by id.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Conversation.h"
#include "platform/store/object.h"

namespace tandivo {

class MyTD_Conversations_DBManager {
public:
    MyTD_Conversations_DBManager() = default;
    MyTD_Conversations_DBManager(const MyTD_Conversations_DBManager&) = delete;
    MyTD_Conversations_DBManager& operator=(const MyTD_Conversations_DBManager&) = delete;

    // Lookups -------------------------------------------------------------------------------------------

    // The logged user's row of that conversation, or none.
    std::optional<platform::store::Object> getDBConversationById(const std::string& conversationId);
    // The stored conversation, hidden or not, or none.
    std::optional<MyTD_Conversation> getConversationById(const std::string& conversationId);
    // The shown conversations of that type ("1_V_1", "PRIVATE_GROUP", "PUBLIC_GROUP"), or of every type,
    // newest last message first; those without a last message (time 0) last, equal times in no set order.
    std::vector<MyTD_Conversation> getAllConversationsOfType(const std::string& conversationType);
    std::vector<MyTD_Conversation> getAllConversations();
    // The shown one-to-one conversations whose two members are memberA and memberB, newest last message
    // first, read as a range of the pair's index however many conversations are stored. Rows stored before
    // the pair was kept are given theirs first.
    std::vector<MyTD_Conversation> getOneToOneConversationsOfPair(const std::string& memberA, const std::string& memberB);
    // A new record whose parts come from the row's JSON columns; a column without value leaves its part
    // reset.
    MyTD_Conversation conversationFromDB(const platform::store::Object& row);

    // Insert or update ----------------------------------------------------------------------------------
    // Each starts from the stored conversation, or a new one whose details carry the conversation id,
    // merges, saves and answers what it stored. When the merged details come without an identifier of
    // their own (a details dictionary without "conversationId"), the given id stays theirs, so a write
    // never lands on a row without identifier.

    // The record's DATA_FOR_DATABASE dictionary under its details' id: all four parts are replaced.
    MyTD_Conversation insertUpdateConversation(const MyTD_Conversation& conversation);
    // Each part the dictionary names ("details", "counters", "users", "last_message") is reset and
    // refilled; the others keep their stored content.
    MyTD_Conversation insertUpdateConversation(const std::string& conversationId, const nlohmann::json& dictionary);
    // The details part is reset and refilled (a postId it does not name stays).
    MyTD_Conversation_Details insertUpdateConversationDetails(const MyTD_Conversation_Details& details);
    MyTD_Conversation_Details insertUpdateConversationDetails(const std::string& conversationId,
                                                              const nlohmann::json& dictionary);
    // The counters part is reset and refilled.
    MyTD_Conversation_Counters insertUpdateConversationCounters(const MyTD_Conversation_Counters& counters,
                                                                const std::string& conversationId);
    MyTD_Conversation_Counters insertUpdateConversationCounters(const std::string& conversationId,
                                                                const nlohmann::json& dictionary);
    // The whole member list is replaced by the given members, typing marks included.
    MyTD_Conversation_Users insertUpdateConversationUsers(const MyTD_Conversation_Users& users,
                                                          const std::string& conversationId);
    MyTD_Conversation_Users insertUpdateConversationUsers(const std::string& conversationId,
                                                          const nlohmann::json& dictionary);
    // One member from the dictionary (with userId when it names none) updates the stored member of its id
    // in place, which keeps its typing mark, or is appended. Answers the stored member of userId, or none.
    std::optional<MyTD_Conversation_User> insertUpdateConversationUser(const MyTD_Conversation_User& user,
                                                                       const std::string& conversationId);
    std::optional<MyTD_Conversation_User> insertUpdateConversationUser(const std::string& conversationId,
                                                                       const std::string& userId,
                                                                       const nlohmann::json& dictionary);
    // Replaces the stored summary only with one created at the same time or later; an older one writes
    // nothing.
    void insertUpdateConversationLastMessage(const MyTD_Conversation_LastMessage& lastMessage,
                                             const std::string& conversationId);
    // Replaces the stored summary whatever its time.
    MyTD_Conversation_LastMessage insertUpdateConversationLastMessage(const std::string& conversationId,
                                                                      const nlohmann::json& dictionary);

    // Writes the record into the logged user's row of its details' id (made when missing) and saves. A
    // record without identifier, or nobody logged in, stores nothing (log line only).
    void save(const MyTD_Conversation& conversation);

private:
    // The stored conversation, or a new one whose details carry the id.
    MyTD_Conversation storedOrNew(const std::string& conversationId);
    // Gives details without an identifier the id, then saves.
    void saveUnder(MyTD_Conversation& conversation, const std::string& conversationId);
    // storedOrNew, changed by change, saveUnder; answers the record saved.
    template <class Change>
    MyTD_Conversation update(const std::string& conversationId, Change&& change);
    // update that refills one part from the dictionary; answers that part as saved.
    template <class Part>
    Part updatePart(const std::string& conversationId, Part MyTD_Conversation::*part, const nlohmann::json& dictionary);
    // The logged user's shown conversations of that type (every type without one), newest last message first.
    std::vector<MyTD_Conversation> listShown(const std::optional<std::string>& conversationType);
    // The rows' conversations that are shown, newest last message first.
    std::vector<MyTD_Conversation> shownNewestFirst(const std::vector<platform::store::Object>& rows);
};

}  // namespace tandivo
