/*
 * Decides which conversations this device follows and keeps their local records in step with the
 * cloud. The logged user's rows say which conversations count, the table answers for what is
 * stored, and the cloud side reads and listens for the rest. getConversation is the hub: the start
 * and the chat list both go through it, so even a plain listing attaches listeners or sets off a
 * cloud read. Topics and message sync are switched on row by row at the start and undone the same
 * way by logout, which needs those rows still readable when it runs.
 */
#include "conversations/MyTD_Conversations_Manager.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/log.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversations.h"

namespace tandivo {
namespace {

// Tells the "nothing there" answer, an empty domain together with code 0, from an error the
// database itself reported. With no error at all it is false, so callers test for a found
// conversation separately.
bool isGenericError(const std::optional<platform::Error>& error) {
    return error && error->domain.empty() && error->code == 0;
}

}  // namespace

// This and the accessors below fetch their manager anew at each call and dereference it unchecked,
// so MyTandivo must hold its managers before any method here runs.
MyTD_Conversations_DBManager& MyTD_Conversations_Manager::table() {
    return *MyTandivo::dbManager().conversationsDBManager();
}
MyTD_Conversations_NetworkManager& MyTD_Conversations_Manager::cloud() {
    return *MyTandivo::networkManager().conversationsNetworkManager();
}
MyTD_User_Logged_Manager& MyTD_Conversations_Manager::logged() { return *MyTandivo::dataManager().userLoggedManager(); }
MyTD_Messages_Manager& MyTD_Conversations_Manager::messages() { return *MyTandivo::dataManager().messagesManager(); }
MyTD_Conversations_Manager& MyTD_Conversations_Manager::conversations() {
    return *MyTandivo::dataManager().conversationsManager();
}

bool MyTD_Conversations_Manager::isValidId(const std::string& id, const char* method) {
    // validateKey yields a value when it objects to the key, so an empty result means the id is
    // good.
    if (!platform::cloud::validateKey(id)) return true;
    platform::systemLog(std::string("MyTD_Conversations_Manager:") + method + " refused the id \"" + id +
                        "\": it is no key");
    return false;
}

// Start and log-out -------------------------------------------------------------------------------------------

void MyTD_Conversations_Manager::initializeConversations() {
    log("initializeConversations");
    MyTD_User_Private_Conversations rows = logged().getUserLoggedPrivateConversations();
    rows.orderByRecentActivity();
    // Every topic is settled before the first lookup.
    std::vector<std::string> followed;
    for (const MyTD_User_Private_Conversation& row : rows.elements) {
        if (row.status != "OPEN") continue;
        // Collected whatever the notification setting is: a conversation with "DISABLED"
        // notifications still has its messages synced, only its push topic differs.
        followed.push_back(row.conversationId);
        if (row.status_notifications == "ENABLED")
            enablePushForConversation(row.conversationId);
        else if (row.status_notifications == "DISABLED")
            disablePushForConversation(row.conversationId);
    }
    for (const std::string& conversationId : followed) {
        // Without this check a bad id would slip through: getConversation answers it with generic
        // error 0, which the callback below takes for a conversation not written yet, and would
        // start its message sync.
        if (!isValidId(conversationId, "initializeConversations")) continue;
        // For a stored conversation the callback runs inside this call; for the others it runs
        // when the cloud answers, so their syncs may start out of row order. The id is captured by
        // value because the list is gone by then.
        getConversation(conversationId, [conversationId](const std::optional<MyTD_Conversation>& conversation,
                                                         const std::optional<platform::Error>& error) {
            // A conversation that does not exist yet is synced all the same; a refused read is not.
            if (conversation || isGenericError(error)) messages().synchMessagesForConversation(conversationId);
        });
    }
}

void MyTD_Conversations_Manager::logout() {
    log("logout");
    for (const MyTD_User_Private_Conversation& row : logged().getUserLoggedPrivateConversations().elements) {
        if (row.status != "OPEN") continue;
        // The notification setting is not consulted here: a row with neither "ENABLED" nor
        // "DISABLED" is unsubscribed too, although the start left its topic alone.
        disablePushForConversation(row.conversationId);
        messages().stopSynchMessagesForConversation(row.conversationId);
    }
}

// Lookups -----------------------------------------------------------------------------------------------------

bool MyTD_Conversations_Manager::isToSynch(const std::string& conversationId) {
    const auto row = logged().getUserLoggedPrivateConversation(conversationId);
    return row && row->status == "OPEN";
}

std::optional<MyTD_Conversation> MyTD_Conversations_Manager::getConversation(const std::string& conversationId,
                                                                             ConversationCompletion completion) {
    log("getConversation");
    if (!isValidId(conversationId, "getConversation")) {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        return std::nullopt;
    }
    if (auto stored = table().getConversationById(conversationId)) {
        // Runs before the listeners are attached, so the caller has the stored record in hand
        // before this attachment can bring a newer one.
        if (completion) completion(stored, std::nullopt);
        // Reached at every look-up of a stored conversation, repeated ones included, so
        // synchConversation has to cope with being asked again for the same id.
        cloud().synchConversation(conversationId);
        return stored;
    }
    cloud().checkConversation(conversationId, [conversationId, completion = std::move(completion)](
                                                  const std::optional<MyTD_Conversation>& conversation,
                                                  const std::optional<platform::Error>& error) {
        // Only an absent node is listened to (it arrives once written); a refused read attaches nothing.
        const bool listen = conversation || isGenericError(error);
        if (completion) completion(conversation, error);
        if (listen) cloud().synchConversation(conversationId);
    });
    // From here the record reaches the caller only through the completion. One that passed
    // nullptr, as listedPrivate does, finds it by looking up again later.
    return std::nullopt;
}

std::vector<MyTD_Conversation> MyTD_Conversations_Manager::getAllPrivateConversations() {
    log("getAllPrivateConversations");
    std::vector<MyTD_Conversation> list;
    for (const MyTD_User_Private_Conversation& row : logged().getUserLoggedPrivateConversations().elements) {
        if (auto listed = listedPrivate(row)) list.push_back(std::move(*listed));
    }
    return list;
}

std::optional<MyTD_Conversation> MyTD_Conversations_Manager::getPrivateConversation(const std::string& conversationId) {
    log("getPrivateConversation");
    const auto row = logged().getUserLoggedPrivateConversation(conversationId);
    return row ? listedPrivate(*row) : std::nullopt;
}

std::optional<MyTD_Conversation> MyTD_Conversations_Manager::listedPrivate(const MyTD_User_Private_Conversation& row) {
    // Tested before the look-up on purpose: a row that is not "OPEN", or a public group, must not
    // cause a cloud read or attach listeners just because the list was drawn.
    if (row.status != "OPEN" || row.conversation_type == "PUBLIC_GROUP") return std::nullopt;
    auto stored = getConversation(row.conversationId, nullptr);
    // A stored but unavailable conversation is only hidden. The look-up above has already attached
    // its listeners, so a later change of its status can still arrive and bring it back into the
    // list.
    if (!stored || !stored->details.isStatusAvailable()) return std::nullopt;
    return stored;
}

std::optional<MyTD_Conversation> MyTD_Conversations_Manager::getConversationWithUser(const std::string& userId) {
    log("getConversationWithUser");
    const std::string me = loggedUserId().value_or("");
    // Without a logged user there is no pair to search for, so the table is not asked with a blank
    // id.
    if (me.empty() || userId == me) return std::nullopt;
    std::vector<MyTD_Conversation> pair = table().getOneToOneConversationsOfPair(me, userId);
    if (pair.empty()) return std::nullopt;
    // Should several conversations exist for the pair, the first in the table's order wins. It is
    // moved out, since the list is dropped here anyway.
    return std::move(pair.front());
}

// Push topics -------------------------------------------------------------------------------------------------

void MyTD_Conversations_Manager::enablePushForConversation(const std::string& conversationId) {
    log("enablePushForConversation");
    if (isValidId(conversationId, "enablePushForConversation")) {
        MyTandivo::pushManager().registerForPushChannel(conversationId);
    }
}

void MyTD_Conversations_Manager::disablePushForConversation(const std::string& conversationId) {
    log("disablePushForConversation");
    if (isValidId(conversationId, "disablePushForConversation")) {
        MyTandivo::pushManager().unRegisterForPushChannel(conversationId);
    }
}

// Saves -------------------------------------------------------------------------------------------------------

MyTD_Conversation MyTD_Conversations_Manager::saveConversation(const MyTD_Conversation& conversation) {
    log("saveConversation");
    nlohmann::json dictionary = conversation.getDictionary(DATA_FOR_DATABASE);
    // Removing the key, instead of passing an empty value, is what leaves the stored summary
    // alone: the update then carries nothing to put in its place.
    dictionary.erase("last_message");
    MyTD_Conversation stored = table().insertUpdateConversation(conversation.details.conversationId, dictionary);
    // Compares the addresses that came in, not the record read back from the table.
    checkMedia(conversation.details);
    return stored;
}

MyTD_Conversation_Details MyTD_Conversations_Manager::saveConversationDetails(
    const MyTD_Conversation_Details& details) {
    log("saveConversationDetails");
    MyTD_Conversation_Details stored = table().insertUpdateConversationDetails(details);
    checkMedia(details);
    return stored;
}

MyTD_Conversation_Counters MyTD_Conversations_Manager::saveConversationCounters(
    const MyTD_Conversation_Counters& counters, const std::string& conversationId) {
    log("saveConversationCounters");
    return table().insertUpdateConversationCounters(counters, conversationId);
}

std::optional<MyTD_Conversation_User> MyTD_Conversations_Manager::saveConversationUser(
    const MyTD_Conversation_User& user, const std::string& conversationId) {
    log("saveConversationUser");
    return table().insertUpdateConversationUser(user, conversationId);
}

void MyTD_Conversations_Manager::checkMedia(const MyTD_Conversation_Details& details) {
    log("checkMedia");
    // The media id is derived from the conversation id, so a conversation has one picture record,
    // which follows both addresses and the details' update time.
    MyTandivo::dbManager().mediaDBManager()->refreshImageAddresses(
        MyTD_Media_Manager::getConversation_MediaId(details.conversationId), details.image_url, details.thumbnail_url,
        details.timestamp_update);
}

}  // namespace tandivo
