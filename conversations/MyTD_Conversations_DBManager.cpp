/*
 * Keeps conversations in the local store and rebuilds them from it, one row per conversation and
 * logged user. Each insert-or-update form ends in the same path: load the stored record or start a
 * new one, change it in memory, then write the row through save. Reads go the other way, from a
 * fetch limited to the owner, through the JSON columns, to records that the lists then filter and
 * sort. Public operations call one another while they hold the store lock, so that lock has to be
 * re-entrant. The row repeats the type and the member pair beside the JSON because the store's
 * predicates select on them.
 */
#include "conversations/MyTD_Conversations_DBManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/DB_Conversations.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Conversations_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Conversations_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Conversations_DBManager:save"};

// Part of every fetch here, so that rows stored for another user of the same device do not show
// up.
Predicate ofOwner(const std::string& owner) { return Predicate::equal(DB_Conversations::ownerId, owner); }

// Answers none both when the fetch fails and when no row matches. Callers hold the store lock, so
// the answer stays true until they act on it.
std::optional<Object> findRow(const std::string& conversationId, const std::string& owner) {
    const Predicate ofConversation = Predicate::equal(DB_Conversations::conversationId, conversationId);
    auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Conversations::kEntityName,
                                                                 ofConversation && ofOwner(owner), 1);
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

// Sorts the two ids so that the pair reads the same from either side: ("u2", "u1") and ("u1",
// "u2") both give "u1/u2". The stored column and the search must both use this form, or they would
// not meet.
std::string pairOf(const std::string& memberA, const std::string& memberB) {
    return memberA < memberB ? memberA + "/" + memberB : memberB + "/" + memberA;
}

// The pair_members value of the conversation: a one-to-one conversation of two members has its pair.
std::string pairKey(const MyTD_Conversation& conversation) {
    // The value is empty, meaning no pair, for another type, for a member count other than two,
    // for a member without an id and for the same id twice.
    const auto& members = conversation.users.elements;
    if (conversation.details.conversation_type != "1_V_1" || members.size() != 2) return "";
    if (members[0].userId.empty() || members[1].userId.empty() || members[0].userId == members[1].userId) return "";
    return pairOf(members[0].userId, members[1].userId);
}

// Fills the part from the column's JSON when the column has a value.
template <class Part>
void fillFrom(const Object& row, const char* column, Part& part) {
    // A column without a value leaves the part as it was constructed, so a row with some columns
    // unfilled still gives a usable record.
    if (const auto json = row.text(column)) part.setFromJson(*json);
}

}  // namespace

// Lookups -----------------------------------------------------------------------------------------------

std::optional<Object> MyTD_Conversations_DBManager::getDBConversationById(const std::string& conversationId) {
    log("getDBConversationById");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    // The owner is asked for inside the lock and handed to the search, so the row belongs to
    // whoever is logged in at that moment.
    return db.withLoggedOwner([&](const std::string& owner) { return findRow(conversationId, owner); });
}

std::optional<MyTD_Conversation> MyTD_Conversations_DBManager::getConversationById(const std::string& conversationId) {
    log("getConversationById");
    // Held over both the fetch and the conversion, so no other user of the store can change the
    // row between them. The two calls below take the same lock again on this thread.
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBConversationById(conversationId);
    if (!row) return std::nullopt;
    return conversationFromDB(*row);
}

std::vector<MyTD_Conversation> MyTD_Conversations_DBManager::getAllConversationsOfType(
    const std::string& conversationType) {
    log("getAllConversationsOfType");
    return listShown(conversationType);
}

std::vector<MyTD_Conversation> MyTD_Conversations_DBManager::getAllConversations() {
    log("getAllConversations");
    return listShown(std::nullopt);
}

MyTD_Conversation MyTD_Conversations_DBManager::conversationFromDB(const Object& row) {
    log("dbConversation");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Conversation conversation;
    // The four parts are read independently of each other. The type and pair columns are not read
    // back: the details and the users already carry what they were derived from.
    fillFrom(row, DB_Conversations::json_details, conversation.details);
    fillFrom(row, DB_Conversations::json_counters, conversation.counters);
    fillFrom(row, DB_Conversations::json_users, conversation.users);
    fillFrom(row, DB_Conversations::json_last_message, conversation.last_message);
    return conversation;
}

std::vector<MyTD_Conversation> MyTD_Conversations_DBManager::getOneToOneConversationsOfPair(
    const std::string& memberA, const std::string& memberB) {
    log("getOneToOneConversationsOfPair");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        // Has to come before the fetch: a row stored without a pair value would not match the
        // predicate and would be missing from the answer. The value is worked out from the row's
        // own JSON, by the same function that save uses.
        MyTD_DBFillAddedColumn(DB_Conversations::kEntityName, ofOwner(owner), DB_Conversations::pair_members, put,
                               [this](const Object& row) { return pairKey(conversationFromDB(row)); });
        // The order of the arguments does not matter, since pairOf sorts them. Asking for the same
        // id twice finds nothing, because pairKey gives such a conversation no pair.
        const Predicate ofPair =
            ofOwner(owner) && Predicate::equal(DB_Conversations::pair_members, pairOf(memberA, memberB));
        const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Conversations::kEntityName, ofPair);
        // A failed fetch is answered like an empty one, so callers cannot tell the two apart.
        return shownNewestFirst(rows.value_or(std::vector<Object>{}));
    });
}

std::vector<MyTD_Conversation> MyTD_Conversations_DBManager::shownNewestFirst(const std::vector<Object>& rows) {
    std::vector<MyTD_Conversation> shown;
    for (const Object& row : rows) {
        MyTD_Conversation conversation = conversationFromDB(row);
        // The status lives in the details JSON and has no column of its own, so hidden
        // conversations can only be dropped after the row has been converted.
        if (conversation.details.isStatusAvailable()) shown.push_back(std::move(conversation));
    }
    // Last message times 50, 0 and 70 come out as 70, 50, 0, so conversations without a last
    // message end up at the bottom. Equal times keep the order of the fetch, which asks for none
    // in particular.
    std::stable_sort(shown.begin(), shown.end(), [](const MyTD_Conversation& a, const MyTD_Conversation& b) {
        return a.last_message.timestamp_creation > b.last_message.timestamp_creation;
    });
    return shown;
}

std::vector<MyTD_Conversation> MyTD_Conversations_DBManager::listShown(
    const std::optional<std::string>& conversationType) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        Predicate predicate = ofOwner(owner);
        // Without a type the owner is the only condition, which gives the list of every type. The
        // type is compared in its column, so rows of other types are never parsed.
        if (conversationType) {
            predicate = predicate && Predicate::equal(DB_Conversations::conversation_type, *conversationType);
        }
        const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Conversations::kEntityName, predicate);
        return shownNewestFirst(rows.value_or(std::vector<Object>{}));
    });
}

// Insert or update --------------------------------------------------------------------------------------

MyTD_Conversation MyTD_Conversations_DBManager::storedOrNew(const std::string& conversationId) {
    // Having no row and having nobody logged in look the same here: both lead to a new record that
    // carries only the id. Callers hold the lock until their save, or two of them could each start
    // a new record for the same conversation.
    if (auto stored = getConversationById(conversationId)) return std::move(*stored);
    MyTD_Conversation conversation;
    conversation.details.conversationId = conversationId;
    return conversation;
}

void MyTD_Conversations_DBManager::saveUnder(MyTD_Conversation& conversation, const std::string& conversationId) {
    // Refilling the details can leave them without an id, and save would then store nothing. An id
    // that the change brought in is kept, and it is that id, not the argument, that chooses the
    // row.
    if (MyTD_Utils::isStringEmptyOrNull(conversation.details.conversationId)) {
        conversation.details.conversationId = conversationId;
    }
    save(conversation);
}

// Load, change and save happen under one lock, so two updates of different parts of a conversation
// cannot overwrite each other's work. The change runs inside that lock and should stay short. The
// answer is the merged record, even when save stored nothing.
template <class Change>
MyTD_Conversation MyTD_Conversations_DBManager::update(const std::string& conversationId, Change&& change) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Conversation conversation = storedOrNew(conversationId);
    std::forward<Change>(change)(conversation);
    saveUnder(conversation, conversationId);
    return conversation;
}

template <class Part>
Part MyTD_Conversations_DBManager::updatePart(const std::string& conversationId, Part MyTD_Conversation::*part,
                                              const nlohmann::json& dictionary) {
    // The member pointer picks the part to refill. The other three go back into the row as they
    // were loaded, because save writes all the columns each time.
    const MyTD_Conversation stored = update(conversationId, [&](MyTD_Conversation& conversation) {
        (conversation.*part).setFromDictionary(dictionary);
    });
    return stored.*part;
}

MyTD_Conversation MyTD_Conversations_DBManager::insertUpdateConversation(const MyTD_Conversation& conversation) {
    log("insertUpdateConversation");
    // The record is turned into its database dictionary and takes the same path as incoming data,
    // so both forms merge by the same rules.
    return insertUpdateConversation(conversation.details.conversationId, conversation.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Conversation MyTD_Conversations_DBManager::insertUpdateConversation(const std::string& conversationId,
                                                                         const nlohmann::json& dictionary) {
    log("insertUpdateConversation:withDictionary");
    return update(conversationId, [&](MyTD_Conversation& conversation) { conversation.setFromDictionary(dictionary); });
}

MyTD_Conversation_Details MyTD_Conversations_DBManager::insertUpdateConversationDetails(
    const MyTD_Conversation_Details& details) {
    log("insertUpdateConversationDetails");
    return insertUpdateConversationDetails(details.conversationId, details.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Conversation_Details MyTD_Conversations_DBManager::insertUpdateConversationDetails(
    const std::string& conversationId, const nlohmann::json& dictionary) {
    log("insertUpdateConversationDetails:withDictionary");
    return updatePart(conversationId, &MyTD_Conversation::details, dictionary);
}

// Counters do not carry a conversation id, unlike the details, so the caller has to name the
// conversation.
MyTD_Conversation_Counters MyTD_Conversations_DBManager::insertUpdateConversationCounters(
    const MyTD_Conversation_Counters& counters, const std::string& conversationId) {
    log("insertUpdateConversationCounters:withConversationId");
    return insertUpdateConversationCounters(conversationId, counters.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Conversation_Counters MyTD_Conversations_DBManager::insertUpdateConversationCounters(
    const std::string& conversationId, const nlohmann::json& dictionary) {
    log("insertUpdateConversationCounters:withDictionary");
    return updatePart(conversationId, &MyTD_Conversation::counters, dictionary);
}

MyTD_Conversation_Users MyTD_Conversations_DBManager::insertUpdateConversationUsers(
    const MyTD_Conversation_Users& users, const std::string& conversationId) {
    log("insertUpdateConversationUsers:withConversationId");
    return insertUpdateConversationUsers(conversationId, users.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Conversation_Users MyTD_Conversations_DBManager::insertUpdateConversationUsers(const std::string& conversationId,
                                                                                   const nlohmann::json& dictionary) {
    log("insertUpdateConversationUsers:withDictionary");
    return updatePart(conversationId, &MyTD_Conversation::users, dictionary);
}

std::optional<MyTD_Conversation_User> MyTD_Conversations_DBManager::insertUpdateConversationUser(
    const MyTD_Conversation_User& user, const std::string& conversationId) {
    log("insertUpdateConversationUser:withConversationId");
    return insertUpdateConversationUser(conversationId, user.userId, user.getDictionary(DATA_FOR_DATABASE));
}

std::optional<MyTD_Conversation_User> MyTD_Conversations_DBManager::insertUpdateConversationUser(
    const std::string& conversationId, const std::string& userId, const nlohmann::json& dictionary) {
    log("insertUpdateConversationUser:withUserId:withDictionary");
    // The member is built completely before the lock is taken; only the merge into the list needs
    // the stored record.
    MyTD_Conversation_User member;
    member.setFromDictionary(dictionary);
    if (MyTD_Utils::isStringEmptyOrNull(member.userId)) member.userId = userId;
    // insertUpdateUser copies into the stored member instead of replacing it, so a typing mark
    // already in the row outlives a change of membership.
    const MyTD_Conversation stored =
        update(conversationId, [&](MyTD_Conversation& conversation) { conversation.users.insertUpdateUser(member); });
    // Looks for the id that was passed in, not the one in the dictionary. If the dictionary names
    // another member, that one is stored, and the answer is none unless userId was in the list
    // already.
    const MyTD_Conversation_User* found = stored.users.getUserById(userId);
    if (found == nullptr) return std::nullopt;
    // Answers a copy, since the pointer leads into a local record that ends with this call.
    return *found;
}

void MyTD_Conversations_DBManager::insertUpdateConversationLastMessage(const MyTD_Conversation_LastMessage& lastMessage,
                                                                       const std::string& conversationId) {
    log("insertUpdateConversationLastMessage:withConversation");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    // Written out instead of going through update, because this form may decide to leave without
    // saving. The lock above still covers the comparison and the write, so a newer message cannot
    // slip in between.
    MyTD_Conversation conversation = storedOrNew(conversationId);
    // With 200 stored, a message of 150 is dropped, while 200 or 250 replaces the summary.
    // Messages arriving out of order therefore cannot move the conversation back in the lists.
    if (lastMessage.timestamp_creation < conversation.last_message.timestamp_creation) return;
    conversation.last_message.setFromDictionary(lastMessage.getDictionary(DATA_FOR_DATABASE));
    saveUnder(conversation, conversationId);
}

MyTD_Conversation_LastMessage MyTD_Conversations_DBManager::insertUpdateConversationLastMessage(
    const std::string& conversationId, const nlohmann::json& dictionary) {
    log("insertUpdateConversationLastMessage:withDictionary");
    return updatePart(conversationId, &MyTD_Conversation::last_message, dictionary);
}

void MyTD_Conversations_DBManager::save(const MyTD_Conversation& conversation) {
    log("save");
    const std::string& conversationId = conversation.details.conversationId;
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    const auto owner = MyTD_DBSaveOwner(kClass, conversationId, "a conversation");
    // Nothing has been fetched or created yet, so a record without an id, or a save with nobody
    // logged in, leaves the store untouched.
    if (!owner) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    // Searching before creating, under the same lock, is what keeps a single row per conversation
    // and owner.
    auto row = findRow(conversationId, *owner);
    if (!row) {
        row = coreData.createEntity(DB_Conversations::kEntityName);
        if (!row) return;
        // The two identifying columns are set only on a new row; an existing one was found by
        // these very values.
        put(*row, DB_Conversations::conversationId, conversationId);
        put(*row, DB_Conversations::ownerId, *owner);
    }
    // The type and pair columns are rewritten together with the JSON they repeat. Left behind,
    // they would make the lists and the pair search select by outdated values.
    put(*row, DB_Conversations::conversation_type, conversation.details.conversation_type);
    put(*row, DB_Conversations::json_users, conversation.users.getJson(DATA_FOR_DATABASE));
    put(*row, DB_Conversations::pair_members, pairKey(conversation));
    put(*row, DB_Conversations::json_last_message, conversation.last_message.getJson(DATA_FOR_DATABASE));
    put(*row, DB_Conversations::json_counters, conversation.counters.getJson(DATA_FOR_DATABASE));
    put(*row, DB_Conversations::json_details, conversation.details.getJson(DATA_FOR_DATABASE));
    // The completion does nothing and save has no result, so callers do not learn here how the
    // write ended.
    coreData.saveWithCompletion([] {});
}

}  // namespace tandivo
