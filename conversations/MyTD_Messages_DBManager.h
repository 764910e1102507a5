#pragma once
// The message table: one DB_Messages row per message and logged user, with the columns the queries need,
// the message's three parts as JSON and the local status, which lives nowhere else. Held by the store owner
// (MyTandivo dbManager messagesDBManager); any thread may call it. Each operation holds the store lock from
// its first fetch to its save, so an insert-or-update is one step for every other user of the store.
//
// Rows belong to the logged user they were stored for: with nobody logged in nothing is read (none, an
// empty list or 0) and nothing is written (the insert-or-update operations still answer the merged record).
// Rows are never deleted. Hidden messages (availability "DISABLED") are never listed, never counted as
// unread and never the first unread message; getMessageById still answers them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "platform/store/object.h"
#include "platform/store/predicate.h"

namespace tandivo {

class MyTD_Messages_DBManager {
public:
    MyTD_Messages_DBManager() = default;
    MyTD_Messages_DBManager(const MyTD_Messages_DBManager&) = delete;
    MyTD_Messages_DBManager& operator=(const MyTD_Messages_DBManager&) = delete;

    // Lookups -------------------------------------------------------------------------------------------

    // The logged user's row of that message, or none.
    std::optional<platform::store::Object> getDBMessageById(const std::string& messageId);
    // A new record from the row: the status column, then each part from its JSON column; a column that is
    // missing leaves its part reset (status "SENDING"). Details without a message id take the row's.
    MyTD_Message messageFromDB(const platform::store::Object& row);
    // The stored message, hidden or not, or none.
    std::optional<MyTD_Message> getMessageById(const std::string& messageId);

    // The newest creation time stored for the conversation; 0 without messages.
    int64_t getMessageMaxTimestampForConversation(const std::string& conversationId);
    // The newest and oldest creation time among the rows the cloud has delivered: an own row still
    // "SENDING" carries this Device's clock, and one "FAILED" never reached the cloud. 0 without one.
    int64_t getDeliveredMessageMaxTimestampForConversation(const std::string& conversationId);
    int64_t getDeliveredMessageMinTimestampForConversation(const std::string& conversationId);
    // The ids of those delivered rows created in that very millisecond.
    std::vector<std::string> getDeliveredMessageIdsForConversation(const std::string& conversationId,
                                                                   int64_t timestamp);
    // The oldest shown message of the conversation whose local status is "RECEIVED" (system messages
    // included), or none.
    std::optional<MyTD_Message> getFirstUnreadMessageForConversation(const std::string& conversationId);

    // Pages, newest first. The limit picks the rows before hidden messages are dropped, so a page may hold
    // fewer messages than the limit; a page of none reads nothing. Next: the limit oldest rows created at or after
    // timestamp; previous: the limit newest rows created at or before it. Rows of that very millisecond
    // whose ids are in shownIds (what the caller lists already) are left out: several messages may share a
    // millisecond, so the bound is inclusive and the ids tell them apart.
    std::vector<MyTD_Message> getNextMessagesForConversation(const std::string& conversationId, int64_t timestamp,
                                                             MyTD_MessagesPageLimit limit,
                                                             const std::vector<std::string>& shownIds = {});
    std::vector<MyTD_Message> getPreviousMessagesForConversation(const std::string& conversationId,
                                                                 int64_t timestamp, MyTD_MessagesPageLimit limit,
                                                                 const std::vector<std::string>& shownIds = {});
    // getNextMessagesForConversation from time 0.
    std::vector<MyTD_Message> getMessagesForConversation(const std::string& conversationId,
                                                         MyTD_MessagesPageLimit limit);
    // Every shown message of that type ("TEXT", "MEDIA", "SYSTEM"), newest first.
    std::vector<MyTD_Message> getMessagesForConversation(const std::string& conversationId,
                                                         const std::string& messageType);

    // Unread: shown messages whose local status is "RECEIVED", system messages left out. The read mark
    // does not narrow the count: a message leaves it when its status becomes "READ".
    int64_t getUnreadMessagesNum(const std::string& conversationId, int64_t fromTimestamp);
    // Over every public group, and over every one-to-one conversation and private group.
    int64_t getUnreadMessagesNumPublic();
    int64_t getUnreadMessagesNumPrivate();

    // Insert or update ----------------------------------------------------------------------------------
    // Each starts from the stored message (or a new record with that message id and status "SENDING"),
    // changes it, writes the row and answers the record: a stored message with its stored local status, a
    // new one with the status the operation set, else "SENDING" whatever status its new row got. A new
    // row's status: "SENDING" for the logged user's own message, else "RECEIVED" (full writes); "SENDING"
    // then the given status (status writes); none (recipient-list writes). Only the status write changes
    // the status of a stored row, so a message delivered again keeps its local status. An empty or "null"
    // message id stores nothing.

    // The message's DATA_FOR_DATABASE dictionary under its details' message id.
    MyTD_Message insertUpdateMessage(const MyTD_Message& message);
    // Each part the dictionary names replaces that part; the others stay.
    MyTD_Message insertUpdateMessage(const std::string& messageId, const nlohmann::json& dictionary);
    // Writes the status column only: for a message not stored yet, a row with just the id and the status.
    MyTD_Message insertUpdateMessageWithNewStatus(const std::string& messageId, const std::string& status);
    // Rebuilds the recipient list from the dictionary; writes only that column.
    MyTD_Message insertUpdateMessageRecipients(const std::string& messageId, const nlohmann::json& dictionary);
    // The entry from the dictionary (its user id when it names none) replaces that user's entry or is
    // appended, with a full write; answers the stored entry of that user, none when nothing is stored.
    std::optional<MyTD_Message_Recipient> insertUpdateMessageRecipient(const std::string& messageId,
                                                                       const std::string& userId,
                                                                       const nlohmann::json& dictionary);
    // The previous operation with the entry's user id and its DATA_FOR_DATABASE dictionary.
    std::optional<MyTD_Message_Recipient> insertUpdateMessageRecipient(const MyTD_Message_Recipient& recipient,
                                                                       const std::string& messageId);
    // Writes a full write's columns of the message into row, its owner's row of it; the key columns, the
    // status and the save are the caller's. Under the store lock.
    static void writeColumns(platform::store::Object& row, const MyTD_Message& message);

private:
    // The columns a write changes.
    enum class Columns { All, Status, Recipients };

    // The stored message of the owner or a new record of that id, changed by change, written and answered.
    template <class Change>
    MyTD_Message update(const std::string& messageId, Columns columns, Change&& change);
    // Writes the columns into the row, made for the owner when there is none, and saves.
    void write(const MyTD_Message& message, std::optional<platform::store::Object> row, const std::string& messageId,
               const std::string& owner, Columns columns);
    // The owner's shown messages among the rows that match, in the fetch order.
    std::vector<MyTD_Message> listShown(const platform::store::Predicate& predicate, MyTD_MessagesPageLimit limit,
                                        bool ascending);
    int64_t countUnread(const platform::store::Predicate& predicate);
};

}  // namespace tandivo
