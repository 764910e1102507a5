#include "conversations/MyTD_Messages_DBManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/DB_Messages.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Messages_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Messages_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Messages_DBManager:write"};

Predicate is(const char* column, const char* value) { return Predicate::equal(column, std::string(value)); }
// Also true where the column holds nothing.
Predicate isNot(const char* column, const char* value) { return Predicate::notEqual(column, std::string(value)); }

Predicate ofOwner(const std::string& owner) { return Predicate::equal(DB_Messages::ownerId, owner); }

Predicate inConversation(const std::string& owner, const std::string& conversationId) {
    return ofOwner(owner) && Predicate::equal(DB_Messages::conversationId, conversationId);
}

// A row written before its availability had a column holds none there, and counts as shown.
Predicate shown() { return isNot(DB_Messages::availability_status, "DISABLED"); }

// Shown messages waiting to be read; the counts also leave system messages out.
Predicate unread(const std::string& owner) { return ofOwner(owner) && is(DB_Messages::status, "RECEIVED") && shown(); }
Predicate countedUnread(const std::string& owner) { return unread(owner) && isNot(DB_Messages::message_type, "SYSTEM"); }

std::optional<Object> findRow(const std::string& messageId, const std::string& owner) {
    auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
        DB_Messages::kEntityName, Predicate::equal(DB_Messages::messageId, messageId) && ofOwner(owner), 1);
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

// Rows created at the timestamp or beyond it (after it when newer, else before it), less those of that
// very millisecond whose ids are among shownIds. The bound stays one range on the creation time, which the
// conversation's time index serves; the shown ids only filter the rows it finds.
Predicate beyondShown(int64_t timestamp, bool newer, const std::vector<std::string>& shownIds) {
    Predicate within = newer ? Predicate::greaterOrEqual(DB_Messages::timestamp_creation, timestamp)
                             : Predicate::lessOrEqual(DB_Messages::timestamp_creation, timestamp);
    if (shownIds.empty()) return within;
    const std::vector<platform::store::Value> shown(shownIds.begin(), shownIds.end());
    return within && !(Predicate::equal(DB_Messages::timestamp_creation, timestamp) &&
                       Predicate::in(DB_Messages::messageId, shown));
}

// A row the cloud has delivered: an own row still "SENDING" carries this Device's clock, one "FAILED" never
// reached the cloud.
Predicate delivered() { return isNot(DB_Messages::status, "SENDING") && isNot(DB_Messages::status, "FAILED"); }

// The creation time of the conversation's row picked by extremum among those also matching, 0 without one.
template <class Extremum>
int64_t timestampOf(const std::string& conversationId, Extremum extremum,
                    const std::optional<Predicate>& also = std::nullopt) {
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) -> int64_t {
        Predicate rows = inConversation(owner, conversationId);
        if (also) rows = rows && *also;
        const auto row = (MyTandivo::coreDataManager().*extremum)(DB_Messages::kEntityName, DB_Messages::timestamp_creation,
                                                                  rows);
        return row ? row->integer(DB_Messages::timestamp_creation).value_or(0) : 0;
    });
}

}  // namespace

// Lookups -----------------------------------------------------------------------------------------------

std::optional<Object> MyTD_Messages_DBManager::getDBMessageById(const std::string& messageId) {
    log("getDBMessageById");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) { return findRow(messageId, owner); });
}

MyTD_Message MyTD_Messages_DBManager::messageFromDB(const Object& row) {
    log("messageFromDB");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Message message;
    if (auto status = row.text(DB_Messages::status)) message.status = *status;
    if (auto json = row.text(DB_Messages::json_details)) message.details.setFromJson(*json);
    if (auto json = row.text(DB_Messages::json_media)) message.media.setFromJson(*json);
    if (auto json = row.text(DB_Messages::json_recipients)) message.recipients.setFromJson(*json);
    // A row made by a status write has no details, but it is still that message's row.
    if (message.details.messageId.empty()) message.details.messageId = row.text(DB_Messages::messageId).value_or("");
    return message;
}

std::optional<MyTD_Message> MyTD_Messages_DBManager::getMessageById(const std::string& messageId) {
    log("getMessageById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBMessageById(messageId);
    if (!row) return std::nullopt;
    return messageFromDB(*row);
}

int64_t MyTD_Messages_DBManager::getMessageMaxTimestampForConversation(const std::string& conversationId) {
    log("getMessageMaxTimestampForConversation");
    return timestampOf(conversationId, &MyTD_CoreDataManager::fetchMaxValueOfType);
}

int64_t MyTD_Messages_DBManager::getDeliveredMessageMaxTimestampForConversation(const std::string& conversationId) {
    log("getDeliveredMessageMaxTimestampForConversation");
    return timestampOf(conversationId, &MyTD_CoreDataManager::fetchMaxValueOfType, delivered());
}

std::vector<std::string> MyTD_Messages_DBManager::getDeliveredMessageIdsForConversation(const std::string& conversationId,
                                                                                        int64_t timestamp) {
    log("getDeliveredMessageIdsForConversation");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        return MyTD_DBColumnTexts(DB_Messages::kEntityName,
                                  inConversation(owner, conversationId) && delivered() &&
                                      Predicate::equal(DB_Messages::timestamp_creation, timestamp),
                                  DB_Messages::messageId);
    });
}

int64_t MyTD_Messages_DBManager::getDeliveredMessageMinTimestampForConversation(const std::string& conversationId) {
    log("getDeliveredMessageMinTimestampForConversation");
    return timestampOf(conversationId, &MyTD_CoreDataManager::fetchMinValueOfType, delivered());
}

std::optional<MyTD_Message> MyTD_Messages_DBManager::getFirstUnreadMessageForConversation(
    const std::string& conversationId) {
    log("getFirstUnreadMessageForConversation");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) -> std::optional<MyTD_Message> {
        const auto row = MyTandivo::coreDataManager().fetchMinValueOfType(
            DB_Messages::kEntityName, DB_Messages::timestamp_creation,
            unread(owner) && Predicate::equal(DB_Messages::conversationId, conversationId));
        if (!row) return std::nullopt;
        return messageFromDB(*row);
    });
}

std::vector<MyTD_Message> MyTD_Messages_DBManager::getNextMessagesForConversation(const std::string& conversationId,
                                                                                  int64_t timestamp,
                                                                                  MyTD_MessagesPageLimit limit,
                                                                                  const std::vector<std::string>& shownIds) {
    log("getNextMessagesForConversation:timestamp:limit");
    auto messages = MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return listShown(inConversation(owner, conversationId) && beyondShown(timestamp, true, shownIds), limit,
                         /*ascending=*/true);
    });
    std::reverse(messages.begin(), messages.end());
    return messages;
}

std::vector<MyTD_Message> MyTD_Messages_DBManager::getPreviousMessagesForConversation(
    const std::string& conversationId, int64_t timestamp, MyTD_MessagesPageLimit limit,
    const std::vector<std::string>& shownIds) {
    log("getPreviousMessagesForConversation:timestamp:limit");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return listShown(inConversation(owner, conversationId) && beyondShown(timestamp, false, shownIds), limit,
                         /*ascending=*/false);
    });
}

std::vector<MyTD_Message> MyTD_Messages_DBManager::getMessagesForConversation(const std::string& conversationId,
                                                                              MyTD_MessagesPageLimit limit) {
    log("getMessagesForConversation:limit");
    return getNextMessagesForConversation(conversationId, 0, limit);
}

std::vector<MyTD_Message> MyTD_Messages_DBManager::getMessagesForConversation(const std::string& conversationId,
                                                                              const std::string& messageType) {
    log("getMessagesForConversation:ofType");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return listShown(inConversation(owner, conversationId) && Predicate::equal(DB_Messages::message_type, messageType),
                         MyTD_MessagesPageLimit::all(), /*ascending=*/false);
    });
}

std::vector<MyTD_Message> MyTD_Messages_DBManager::listShown(const Predicate& predicate, MyTD_MessagesPageLimit limit,
                                                             bool ascending) {
    if (limit.isNone()) return {};
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    // The store's fetch reads 0 as no limit.
    const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
        DB_Messages::kEntityName, predicate, limit.count().value_or(0), DB_Messages::timestamp_creation, ascending);
    std::vector<MyTD_Message> messages;
    for (const Object& row : rows.value_or(std::vector<Object>{})) {
        MyTD_Message message = messageFromDB(row);
        if (message.details.isStatusAvailable()) messages.push_back(std::move(message));
    }
    return messages;
}

// Unread counts -----------------------------------------------------------------------------------------

int64_t MyTD_Messages_DBManager::getUnreadMessagesNum(const std::string& conversationId, int64_t /*fromTimestamp*/) {
    log("getUnreadMessagesNum:fromTimestamp");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return countUnread(countedUnread(owner) && Predicate::equal(DB_Messages::conversationId, conversationId));
    });
}

int64_t MyTD_Messages_DBManager::getUnreadMessagesNumPublic() {
    log("getUnreadMessagesNumPublic");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return countUnread(countedUnread(owner) && is(DB_Messages::conversation_type, "PUBLIC_GROUP"));
    });
}

int64_t MyTD_Messages_DBManager::getUnreadMessagesNumPrivate() {
    log("getUnreadMessagesNumPrivate");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) {
        return countUnread(countedUnread(owner) && Predicate::in(DB_Messages::conversation_type,
                                                                 {std::string("1_V_1"), std::string("PRIVATE_GROUP")}));
    });
}

int64_t MyTD_Messages_DBManager::countUnread(const Predicate& predicate) {
    return MyTandivo::coreDataManager().countEntitiesOfType(DB_Messages::kEntityName, predicate).value_or(0);
}

// Insert or update --------------------------------------------------------------------------------------

MyTD_Message MyTD_Messages_DBManager::insertUpdateMessage(const MyTD_Message& message) {
    log("insertUpdateMessage");
    return insertUpdateMessage(message.details.messageId, message.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Message MyTD_Messages_DBManager::insertUpdateMessage(const std::string& messageId,
                                                          const nlohmann::json& dictionary) {
    log("insertUpdateMessage:withDictionary");
    return update(messageId, Columns::All, [&](MyTD_Message& message) { message.setFromDictionary(dictionary); });
}

MyTD_Message MyTD_Messages_DBManager::insertUpdateMessageWithNewStatus(const std::string& messageId,
                                                                       const std::string& status) {
    log("insertUpdateMessage:withNewStatus");
    return update(messageId, Columns::Status, [&](MyTD_Message& message) { message.status = status; });
}

MyTD_Message MyTD_Messages_DBManager::insertUpdateMessageRecipients(const std::string& messageId,
                                                                    const nlohmann::json& dictionary) {
    log("insertUpdateMessageRecipients:withDictionary");
    return update(messageId, Columns::Recipients,
                  [&](MyTD_Message& message) { message.recipients.setFromDictionary(dictionary); });
}

std::optional<MyTD_Message_Recipient> MyTD_Messages_DBManager::insertUpdateMessageRecipient(
    const std::string& messageId, const std::string& userId, const nlohmann::json& dictionary) {
    log("insertUpdateMessageRecipient:withUserId:withDictionary");
    const MyTD_Message message = update(messageId, Columns::All, [&](MyTD_Message& changed) {
        MyTD_Message_Recipient recipient;
        recipient.setFromDictionary(dictionary);
        if (recipient.userId.empty()) recipient.userId = userId;
        changed.recipients.insertUpdateRecipient(recipient);
    });
    const MyTD_Message_Recipient* stored = message.recipients.getUserById(userId);
    if (stored == nullptr) return std::nullopt;
    return *stored;
}

std::optional<MyTD_Message_Recipient> MyTD_Messages_DBManager::insertUpdateMessageRecipient(
    const MyTD_Message_Recipient& recipient, const std::string& messageId) {
    log("insertUpdateMessageRecipient:withMessageId");
    return insertUpdateMessageRecipient(messageId, recipient.userId, recipient.getDictionary(DATA_FOR_DATABASE));
}

template <class Change>
MyTD_Message MyTD_Messages_DBManager::update(const std::string& messageId, Columns columns, Change&& change) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    const auto owner = db.loggedUserId();
    const bool storable = owner && !MyTD_Utils::isStringEmptyOrNull(messageId);
    const auto row = storable ? findRow(messageId, *owner) : std::nullopt;
    MyTD_Message message = row ? messageFromDB(*row) : MyTD_Message{};
    std::forward<Change>(change)(message);
    // The row is that message's whatever the dictionary says, so its details never lose the id.
    if (message.details.messageId.empty()) message.details.messageId = messageId;
    if (!storable) {
        platform::systemLog(std::string(kClass) + "update stored nothing: no message id or nobody logged in");
        return message;
    }
    write(message, row, messageId, *owner, columns);
    return message;
}

void MyTD_Messages_DBManager::write(const MyTD_Message& message, std::optional<Object> row,
                                    const std::string& messageId, const std::string& owner, Columns columns) {
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    if (!row) {
        row = coreData.createEntity(DB_Messages::kEntityName);
        if (!row) return;
        put(*row, DB_Messages::messageId, messageId);
        put(*row, DB_Messages::ownerId, owner);
        if (columns == Columns::All) {
            put(*row, DB_Messages::status, std::string(message.details.senderId == owner ? "SENDING" : "RECEIVED"));
        } else if (columns == Columns::Status) {
            put(*row, DB_Messages::status, std::string("SENDING"));
        }
    }
    switch (columns) {
        case Columns::Status:
            if (!message.status.empty()) put(*row, DB_Messages::status, message.status);
            break;
        case Columns::Recipients:
            put(*row, DB_Messages::json_recipients, message.recipients.getJson(DATA_FOR_DATABASE));
            break;
        case Columns::All:
            writeColumns(*row, message);
            break;
    }
    coreData.saveWithCompletion([] {});
}

void MyTD_Messages_DBManager::writeColumns(Object& row, const MyTD_Message& message) {
    const MyTD_Message_Details& details = message.details;
    put(row, DB_Messages::json_details, details.getJson(DATA_FOR_DATABASE));
    put(row, DB_Messages::json_media, message.media.getJson(DATA_FOR_DATABASE));
    put(row, DB_Messages::json_recipients, message.recipients.getJson(DATA_FOR_DATABASE));
    for (const auto& [column, value] : {std::pair{DB_Messages::conversationId, &details.conversationId},
                                        std::pair{DB_Messages::conversation_type, &details.conversation_type},
                                        std::pair{DB_Messages::message_type, &details.message_type}}) {
        if (!value->empty()) put(row, column, *value);
    }
    put(row, DB_Messages::timestamp_creation, details.timestamp_creation);
    put(row, DB_Messages::availability_status, details.availability_status);
}

}  // namespace tandivo
