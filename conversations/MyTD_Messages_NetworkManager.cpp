/*
 * Reads, writes and listens to the messages of a conversation in the cloud database and keeps the
 * local table in step. A message node read from the cloud must carry the ids of its path before
 * the messages manager saves it. Sending stores a local row first, writes it to the cloud, then
 * reads it back for the cloud's times. Listeners start from times already delivered, so stored
 * messages are not handled twice. _synchObject guards attaching and detaching them, and a separate
 * lock guards the ids of writes still unanswered, which the message listener skips.
 */
#include "conversations/MyTD_Messages_NetworkManager.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_CloudListener.h"
#include "core/MyTD_CloudPath.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_StartBoundary.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/queue.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using platform::cloud::ObserverHandle;
using Reference = MyTD_Messages_NetworkManager::Reference;

constexpr const char* kClass = "MyTD_Messages_NetworkManager:";

constexpr MyTD_MethodLog log{kClass};

// Both helpers dereference the manager directly, so the data and database managers must be set up
// before a method here runs.
MyTD_Messages_Manager& messagesManager() { return *MyTandivo::dataManager().messagesManager(); }
MyTD_Messages_DBManager& messagesTable() { return *MyTandivo::dbManager().messagesDBManager(); }

// Answers given without the cloud come where the cloud's answers come.
platform::Queue& background() { return MyTD_CloudListener::deliveryQueue(); }

// A path that could not be made answers its error later on the background queue, as a refused read would.
template <class Answer>
void answerPathError(const char* label, const platform::Error& error, Answer completion) {
    platform::systemLog(std::string(kClass) + label + " with error: " + error.description);
    // The error and completion are captured by value because the caller has returned by the time
    // this runs. The two arguments fit both the single-message and the page completion, which is
    // why one template serves both.
    background().async([completion = std::move(completion), error] {
        if (completion) completion(std::nullopt, error);
    });
}

// The message a node holds, when its ids are those of the path it was read from; a message that names
// another conversation or id than its place would be stored (and answered to) under the wrong one.
std::optional<MyTD_Message> messageAt(const std::string& conversationId, const std::string& messageId,
                                      const nlohmann::json& value) {
    MyTD_Message message;
    message.setFromDictionary(value);
    // The ids inside the node are compared with the path's. A node m1 read under conversation c1
    // whose details name c2 gives no message: a single read then answers an error, while a page
    // leaves it out and goes on.
    if (message.details.conversationId != conversationId || message.details.messageId != messageId) {
        platform::systemLog(std::string(kClass) + "skipped message " + messageId + " of conversation " +
                            conversationId + ": its ids differ from its path");
        return std::nullopt;
    }
    return message;
}

// The answer of a page that holds nothing, given without asking the cloud, on the queue of every answer.
void answerEmptyPage(MyTD_Messages_NetworkManager::MessagesCompletion completion) {
    background().async([completion = std::move(completion)] {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
    });
}

// Where the member's history of a conversation starts while none of it is stored: the last-read time in a
// one-to-one conversation, the later of joining and last-read time in a group (a missing state row counts
// as 0); none without a stored conversation of those types.
std::optional<int64_t> historyStart(const std::string& conversationId) {
    const auto conversation = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
    if (!conversation) return std::nullopt;
    const auto row = MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversation(conversationId);
    // With a last-read time of 1500 and a joining time of 2000, a group starts at 2000 and a
    // one-to-one conversation at 1500. Without a state row both are 0, so the whole history is in
    // range.
    const int64_t lastRead = row ? row->last_message_read_timestamp : 0;
    const int64_t joined = row ? row->timestamp_joined : 0;
    const std::string& type = conversation->details.conversation_type;
    if (type == "PUBLIC_GROUP" || type == "PRIVATE_GROUP") return std::max(joined, lastRead);
    if (type == "1_V_1") return lastRead;
    return std::nullopt;
}

// The newest update time among the entries of the message's recipients other than the logged member's.
int64_t newestOthersEntry(const MyTD_Message& message) {
    // With the member's own entry at 900 and others at 400 and 700, the result is 700. It is 0
    // when no other member has an entry, which leaves the start to MyTD_StartBoundary.
    const std::string own = MyTandivo::dataManager().getUserLoggedId().value_or("");
    int64_t newest = 0;
    for (const MyTD_Message_Recipient& entry : message.recipients.elements) {
        if (entry.userId != own) newest = std::max(newest, entry.timestamp_update);
    }
    return newest;
}

// Events carry just the two ids, not the message, so an observer has to fetch the content itself.
nlohmann::json eventInfo(const std::string& messageId, const std::string& conversationId) {
    return {{MyTD_EVENT_USERINFO_MESSAGE_ID, messageId}, {MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}};
}

}  // namespace

// Registry ----------------------------------------------------------------------------------------------------

std::optional<MyTD_NetworkData_Handler> MyTD_Messages_NetworkManager::getHandlerForPath(std::string_view path,
                                                                                       std::string_view type,
                                                                                       bool onMessages) {
    // The flag picks one of two handler lists: false is used for the listener on a conversation's
    // messages, true for those on one message's recipients. A handler must be looked up and
    // removed with the flag it was added with.
    return MyTandivo::networkManager().getHandlerFromList(list(onMessages), path, type);
}

MyTD_NetworkData_Handler MyTD_Messages_NetworkManager::addHandler(platform::cloud::ObserverHandle handle,
                                                                  const platform::cloud::DatabaseReference& ref,
                                                                  std::string_view type, bool onMessages) {
    return MyTandivo::networkManager().addHandlerToList(list(onMessages), handle, ref, type);
}

// Takes no type, so it suits the removal of a whole synch: the recipients of a message have two
// listeners, for added and for changed entries, on one path.
void MyTD_Messages_NetworkManager::removeHandlerForPath(std::string_view path, bool onMessages) {
    MyTandivo::networkManager().removeHandlerFromList(list(onMessages), path);
}

void MyTD_Messages_NetworkManager::removeHandlerForPath(std::string_view path, std::string_view type,
                                                        bool onMessages) {
    // The narrower removal, used when the cloud cancels one listener: another type registered on
    // the same path stays in the list.
    MyTandivo::networkManager().removeHandlerFromList(list(onMessages), path, type);
}

void MyTD_Messages_NetworkManager::removeAllHandlersOnMessages(bool onMessages) {
    MyTandivo::networkManager().removeAllHandlers(list(onMessages));
}

// Paths -------------------------------------------------------------------------------------------------------

Reference MyTD_Messages_NetworkManager::getMessagesPath(const std::string& conversationId) const {
    // The other paths are built on this one: conversations, the conversation id, messages, then
    // the message id and its parts. Ids go through keyed and fixed names through below. A path may
    // hold an error instead of a reference, so callers check ok() before using its value.
    const Reference conversations = Reference::success(MyTD_CloudPath::environmentRoot().child("conversations"));
    return MyTD_CloudPath::below(MyTD_CloudPath::keyed(conversations, conversationId), "messages");
}

Reference MyTD_Messages_NetworkManager::getMessagePath(const std::string& messageId,
                                                       const std::string& conversationId) const {
    return MyTD_CloudPath::keyed(getMessagesPath(conversationId), messageId);
}

Reference MyTD_Messages_NetworkManager::getMessageDetailsPath(const std::string& messageId,
                                                              const std::string& conversationId) const {
    return MyTD_CloudPath::below(getMessagePath(messageId, conversationId), "details");
}

Reference MyTD_Messages_NetworkManager::getMessageMediaPath(const std::string& messageId,
                                                            const std::string& conversationId) const {
    return MyTD_CloudPath::below(getMessagePath(messageId, conversationId), "media");
}

Reference MyTD_Messages_NetworkManager::getMessageRecipientsPath(const std::string& messageId,
                                                                 const std::string& conversationId) const {
    return MyTD_CloudPath::below(getMessagePath(messageId, conversationId), "recipients");
}

Reference MyTD_Messages_NetworkManager::getMessageRecipientPath(const std::string& messageId,
                                                                const std::string& conversationId,
                                                                const std::string& userId) const {
    return MyTD_CloudPath::keyed(getMessageRecipientsPath(messageId, conversationId), userId);
}

std::string MyTD_Messages_NetworkManager::createMessageIdForConversation(const std::string& conversationId) {
    const Reference messages = getMessagesPath(conversationId);
    // An empty id is the answer when the path cannot be made or the new child has no key. Nothing
    // is written here; the node comes into being with the later write.
    if (!messages.ok()) return "";
    return messages.value->childByAutoId().key().value_or("");
}

// Reads -------------------------------------------------------------------------------------------------------

void MyTD_Messages_NetworkManager::checkMessage(const MyTD_Message& message, MessageCompletion completion) {
    log("checkMessage");
    // The ids are copied because the answer arrives after the caller's message may be gone.
    const std::string conversationId = message.details.conversationId;
    const std::string messageId = message.details.messageId;
    const Reference ref = getMessagePath(messageId, conversationId);
    if (!ref.ok()) return answerPathError("checkMessage", *ref.error, std::move(completion));
    MyTandivo::networkManager().readValueOnce(
        *ref.value, std::string(kClass) + "checkMessage " + messageId,
        [conversationId, messageId, completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                                         const std::optional<platform::Error>& error) {
            log("checkMessage:response");
            const auto answer = [&completion](const std::optional<MyTD_Message>& stored,
                                              const std::optional<platform::Error>& failure) {
                if (completion) completion(stored, failure);
            };
            if (error) return answer(std::nullopt, error);
            const nlohmann::json value = snapshot->value();
            // A node that is absent and one whose ids do not match end the same way, with the
            // generic error and nothing saved.
            const auto delivered = value.is_null() ? std::nullopt : messageAt(conversationId, messageId, value);
            if (!delivered) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            // The caller gets what saveMessage returns, not the message as decoded from the cloud.
            answer(messagesManager().saveMessage(*delivered), std::nullopt);
        });
}

void MyTD_Messages_NetworkManager::checkPreviousMessages(const std::string& conversationId,
                                                         MyTD_MessagesPageLimit limit, MessagesCompletion completion) {
    log("checkPreviousMessages");
    const Reference ref = getMessagesPath(conversationId);
    if (!ref.ok()) return answerPathError("checkPreviousMessages", *ref.error, std::move(completion));
    // A limit of none is settled before the table is read or a query built. It is answered like a
    // page that came back empty, so callers handle one case.
    if (limit.isNone()) return answerEmptyPage(std::move(completion));
    std::optional<platform::cloud::DatabaseQuery> query;
    // The page ends at the oldest stored time itself, since messages stamped in that millisecond may not all
    // be stored; the stored ones come again, so the page is made longer by as many and they are left out.
    std::vector<std::string> storedAtEnd;
    {
        // Held while the bounds are worked out, so the oldest time and the ids stored at it are
        // read under the same lock the synch methods take. It is released before the cloud is
        // asked.
        const std::lock_guard lock(_synchObject);
        const int64_t oldest = messagesTable().getDeliveredMessageMinTimestampForConversation(conversationId);
        const bool stored = MyTD_StartBoundary::isStored(oldest);
        if (stored) storedAtEnd = messagesTable().getDeliveredMessageIdsForConversation(conversationId, oldest);
        // Both bounds are the cloud's times: the member's joining time (a private group's history starts
        // there) and the oldest message the cloud delivered (an own row still sending or failed carries this
        // phone's clock); with none delivered the page runs to the newest message, not to this phone's
        // clock, which may stand behind the cloud's.
        int64_t start = 0;
        // Only a private group is bounded by the joining time. For other types, or without a
        // stored conversation or state row, the start stays 0 and the page may reach back to the
        // first message.
        const auto conversation = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
        if (conversation && conversation->details.conversation_type == "PRIVATE_GROUP") {
            const auto row =
                MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversation(conversationId);
            start = row ? row->timestamp_joined : 0;
        }
        query = ref.value->orderByChild("details/timestamp_creation").startAt(start);
        if (stored) query = query->endAt(oldest);
        // With a limit of 20 and three messages stored at the oldest time, the query asks for the
        // last 23. Those three come back and are dropped, leaving up to 20 older ones; without the
        // addition the page would be three short. A limit without a count leaves the query
        // unbounded.
        if (const auto count = limit.count()) {
            query = query->limitToLast(static_cast<size_t>(*count) + storedAtEnd.size());
        }
    }
    MyTandivo::networkManager().readValueOnce(
        *query, std::string(kClass) + "checkPreviousMessages " + conversationId,
        [conversationId, storedAtEnd = std::unordered_set<std::string>(storedAtEnd.begin(), storedAtEnd.end()),
         completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                             const std::optional<platform::Error>& error) {
            log("checkPreviousMessages:response");
            const auto answer = [&completion](const std::optional<std::vector<MyTD_Message>>& messages,
                                              const std::optional<platform::Error>& failure) {
                if (completion) completion(messages, failure);
            };
            if (error) return answer(std::nullopt, error);
            const nlohmann::json value = snapshot->value();
            std::vector<MyTD_Message> stored;
            if (value.is_object()) {
                // The JSON object is walked in the order of its keys, so the answer is ordered by
                // message id and not by creation time; a caller that needs time order has to sort.
                for (const auto& [messageId, node] : value.items()) {
                    // Skipped before decoding, so messages that were only fetched again are
                    // neither saved a second time nor reported as new.
                    if (storedAtEnd.count(messageId) > 0) continue;
                    if (auto delivered = messageAt(conversationId, messageId, node)) {
                        stored.push_back(messagesManager().saveMessage(*delivered));
                    }
                }
            }
            // A page where everything was already stored or had ids that did not match counts as
            // empty and gives the error, so a successful answer holds at least one message.
            if (stored.empty()) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            answer(stored, std::nullopt);
        });
}

// Listeners ---------------------------------------------------------------------------------------------------

void MyTD_Messages_NetworkManager::attachOnce(const DatabaseReference& ref, std::string_view type, bool onMessages,
                                              const Listen& listen) {
    // Expects the caller to hold _synchObject. The lookup, the attaching and the recording then
    // form one step, and two calls for the same path and type cannot both attach a listener.
    const std::string path = ref.url();
    if (getHandlerForPath(path, type, onMessages)) return;
    // The handle is known only once attached; the cancel answer comes later on the main queue.
    auto attached = std::make_shared<ObserverHandle>(0);
    // Holds the manager weakly, so a listener does not keep it alive, and a cancel that comes
    // after its end does nothing.
    const auto cancelled = [weak = weak_from_this(), path, type = std::string(type), onMessages, attached] {
        const auto self = weak.lock();
        if (!self) return;
        const std::lock_guard lock(self->_synchObject);
        const auto recorded = self->getHandlerForPath(path, type, onMessages);
        // The handles are compared because the listener may have been removed and a new one
        // attached on the same path before the cancel arrives. Without this check, a late cancel
        // would drop the new listener's record.
        if (recorded && recorded->handler == *attached) self->removeHandlerForPath(path, type, onMessages);
    };
    *attached = listen(cancelled);
    addHandler(*attached, ref, type, onMessages);
}

// Picks the creation time a conversation's listener starts from: the newest delivered message if
// there is one, otherwise the start of the member's history. Rows still sending or failed do not
// count, as their time comes from this phone.
int64_t MyTD_Messages_NetworkManager::synchStartValue(const std::string& conversationId) {
    const int64_t newest = messagesTable().getDeliveredMessageMaxTimestampForConversation(conversationId);
    if (!MyTD_StartBoundary::isStored(newest)) {
        if (const auto start = historyStart(conversationId)) return *start;
    }
    // Reached with a stored time, and also when nothing is stored and historyStart has no answer;
    // MyTD_StartBoundary turns either value into the start.
    return MyTD_StartBoundary::startAt(newest);
}

void MyTD_Messages_NetworkManager::synchConversation(const std::string& conversationId) {
    log("synchConversation");
    const Reference ref = getMessagesPath(conversationId);
    if (!ref.ok()) {
        platform::systemLog(std::string(kClass) + "synchConversation ConversationId " + conversationId +
                            " with error: " + ref.error->description);
        return;
    }
    // Held across the whole attach, including the reading of the start time, as attachOnce
    // requires. A second call for the same conversation finds the handler and changes nothing.
    const std::lock_guard lock(_synchObject);
    attachOnce(*ref.value, MyTD_HANDLER_TYPE_ADDED, false, [&](const std::function<void()>& cancelled) {
        // Worked out inside the callback, so the table is read only when a listener is really
        // going to be attached.
        const int64_t start = synchStartValue(conversationId);
        // The messages stored in the starting millisecond come again first: each is passed over once.
        auto storedAtStart =
            std::make_shared<MyTD_StartBoundary>(messagesTable().getDeliveredMessageIdsForConversation(conversationId, start));
        return MyTD_CloudListener::observeInBackground(
            ref.value->orderByChild("details/timestamp_creation").startAt(start), DatabaseEventType::ChildAdded,
            std::string(kClass) + "synchConversation:response",
            std::string(kClass) + "synchConversation ConversationId " + conversationId + " with error: ",
            [conversationId, storedAtStart, weak = weak_from_this()](const std::string& messageId,
                                                                     const nlohmann::json& value) {
                // This check comes first because passing over uses up the id: a message stored at
                // the start is dropped once, and if it is delivered again later it goes through
                // the normal path.
                if (storedAtStart->passOver(messageId)) return;
                // An own message whose write is not answered yet carries this phone's estimate of the
                // cloud's time; the answer brings the cloud's.
                if (const auto self = weak.lock(); self && self->isAwaitingCloud(messageId)) return;
                const auto delivered = messageAt(conversationId, messageId, value);
                if (!delivered) return;
                // Saved before the event is posted, so an observer that looks the message up on
                // hearing of it does not come too early.
                messagesManager().saveMessage(*delivered);
                platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_ADDED,
                                                             eventInfo(messageId, conversationId));
            },
            cancelled);
    });
}

void MyTD_Messages_NetworkManager::removeSynchConversation(const std::string& conversationId) {
    log("removeSynchConversation");
    const Reference ref = getMessagesPath(conversationId);
    if (!ref.ok()) return;
    const std::lock_guard lock(_synchObject);
    // The url must be built from the same path as in synchConversation, because handlers are found
    // by it. The false flag picks the list that method used.
    removeHandlerForPath(ref.value->url(), false);
}

void MyTD_Messages_NetworkManager::synchMessageRecipients(const MyTD_Message& message) {
    log("synchMessageRecipients");
    const std::string conversationId = message.details.conversationId;
    const std::string messageId = message.details.messageId;
    const std::string cancelText =
        std::string(kClass) + "synchMessageRecipients messageId " + messageId + " with error: ";
    const Reference ref = getMessageRecipientsPath(messageId, conversationId);
    if (!ref.ok()) {
        platform::systemLog(cancelText + ref.error->description);
        return;
    }
    // One handler serves both recipient listeners, so an entry is checked, saved and announced the
    // same way whether it arrived as new or as changed. It captures ids, not the message, because
    // it outlives the call.
    const auto save = [messageId, conversationId](const std::string& userId, const nlohmann::json& value) {
        MyTD_Message_Recipient recipient;
        recipient.setFromDictionary(value);
        // An entry without a user id takes its node's key: one under u7 becomes u7's. An entry
        // under u7 that names u8 is skipped, since saving it would change another member's state.
        if (recipient.userId.empty()) recipient.userId = userId;
        if (recipient.userId != userId) {
            platform::systemLog(std::string(kClass) + "skipped recipient entry " + userId + " of message " +
                                messageId + ": it names another member");
            return;
        }
        messagesManager().saveMessageRecipient(recipient, messageId);
        platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS,
                                                     eventInfo(messageId, conversationId));
    };
    const std::lock_guard lock(_synchObject);
    // A message already listened to is left alone. The changed listener stands for the pair,
    // because both are attached within one hold of the lock.
    if (getHandlerForPath(ref.value->url(), MyTD_HANDLER_TYPE_UPDATE, true)) return;
    // This listener reports changes from now on and needs no start. It is attached before the
    // added one, which brings what changed while nobody was listening, so no gap opens between the
    // two.
    attachOnce(*ref.value, MyTD_HANDLER_TYPE_UPDATE, true, [&](const std::function<void()>& cancelled) {
        return MyTD_CloudListener::observeInBackground(*ref.value, DatabaseEventType::ChildChanged,
                                                       std::string(kClass) + "synchMessageRecipients:response",
                                                       cancelText, save, cancelled);
    });
    attachOnce(*ref.value, MyTD_HANDLER_TYPE_ADDED, true, [&](const std::function<void()>& cancelled) {
        // From the newest entry update of another member itself: another entry may have changed in that
        // millisecond. The member's own entries are left out: their stored time may be this phone's
        // estimate of the cloud's, ahead of it, where the echo of its own write put it.
        const int64_t start = MyTD_StartBoundary::startAt(newestOthersEntry(message));
        // The stored entries at the start time are given to rowsDelivery together with the save
        // handler, because the query includes that time and brings them back.
        return MyTD_CloudListener::observeInBackground(
            ref.value->orderByChild("timestamp_update").startAt(start), DatabaseEventType::ChildAdded,
            std::string(kClass) + "synchMessageRecipients:response2", cancelText,
            MyTD_StartBoundary::rowsDelivery(message.recipients.getUsersWithTimestampUpdate(start),
                                             &MyTD_Message_Recipient::userId, save),
            cancelled);
    });
}

void MyTD_Messages_NetworkManager::removeSynchForMessageRecipients(const MyTD_Message& message) {
    log("removeSynchForMessageRecipients");
    const Reference ref = getMessageRecipientsPath(message.details.messageId, message.details.conversationId);
    if (!ref.ok()) return;
    const std::lock_guard lock(_synchObject);
    // Takes no type, so the changed and the added listener go together. Leaving the changed one
    // recorded would make the next synchMessageRecipients return early.
    removeHandlerForPath(ref.value->url(), true);
}

// Writes ------------------------------------------------------------------------------------------------------

void MyTD_Messages_NetworkManager::sendMessage(MyTD_Message message, MessageCompletion completion) {
    log("sendMessage");
    // A media message comes with the id its files were stored under, and that id must survive. A
    // new one is made only when the message has none.
    if (MyTD_Utils::isStringEmptyOrNull(message.details.messageId)) {
        message.details.messageId = createMessageIdForConversation(message.details.conversationId);
    }
    const std::string messageId = message.details.messageId;
    const Reference ref = getMessagePath(messageId, message.details.conversationId);
    // This failure is answered at once, on the caller's own thread and before a row is stored,
    // unlike the reads, which answer it later on the background queue.
    if (!ref.ok()) {
        platform::systemLog(std::string(kClass) + "sendMessage with error: " + ref.error->description);
        if (completion) completion(std::nullopt, ref.error);
        return;
    }
    message.status = "SENDING";
    // The row is stored before the cloud is asked, so the message exists locally while the write
    // is under way. The table and the cloud get different dictionaries of the same message.
    messagesTable().insertUpdateMessage(messageId, message.getDictionary(DATA_FOR_DATABASE));
    // Must come before the write: the message listener can see the member's own message before the
    // write is answered, and would otherwise save it with the phone's time.
    setAwaitingCloud(messageId, true);
    MyTandivo::networkManager().updateChildValuesOnRef(
        *ref.value, message.getDictionary(DATA_FOR_SERVER_CREATION),
        [weak = weak_from_this(), message, ref = *ref.value, completion = std::move(completion)](
            const std::optional<platform::Error>& error, const DatabaseReference&) {
            log("sendMessage:response");
            const std::string& messageId = message.details.messageId;
            // Cleared first, whether the write succeeded or failed, so the id cannot stay in the
            // set and make the listener skip the message for good.
            if (const auto self = weak.lock()) self->setAwaitingCloud(messageId, false);
            if (error) {
                // A row left "SENDING" would hold the conversation's listener back at its device time.
                messagesTable().insertUpdateMessageWithNewStatus(messageId, "FAILED");
                // The caller gets no message on failure, only the error; the failed state is found
                // in the stored row.
                if (completion) completion(std::nullopt, error);
                return;
            }
            // The written message as the cloud holds it: its times are the cloud's, which the listeners
            // and the read mark start from, not this phone's estimate.
            const std::string conversationId = message.details.conversationId;
            // A second step that the caller does not wait for. If the read fails or the node is
            // absent or does not match, it ends quietly, because the write itself has already
            // succeeded.
            MyTandivo::networkManager().readValueOnce(
                ref, std::string(kClass) + "sendMessage:read " + messageId,
                [conversationId, messageId](const std::optional<DataSnapshot>& snapshot,
                                            const std::optional<platform::Error>& readError) {
                    if (readError || !snapshot->exists()) return;
                    const auto delivered = messageAt(conversationId, messageId, snapshot->value());
                    if (!delivered) return;
                    messagesManager().saveMessage(*delivered);
                    platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_ADDED,
                                                                 eventInfo(messageId, conversationId));
                });
            // Reports the message as it was sent, with status "SENDING" and this phone's times.
            // The cloud's version reaches the table through the read above and is announced by the
            // event.
            if (completion) completion(message, std::nullopt);
        });
}

bool MyTD_Messages_NetworkManager::isAwaitingCloud(const std::string& messageId) {
    // The set has a lock of its own, held just for the lookup, so a delivery need not wait for a
    // method that holds _synchObject while attaching a listener.
    const std::lock_guard lock(_awaitingLock);
    return _awaitingCloud.contains(messageId);
}

// Marks and unmarks are paired within sendMessage. Repeating one does no harm, as the set holds an
// id once and erasing an absent id changes nothing.
void MyTD_Messages_NetworkManager::setAwaitingCloud(const std::string& messageId, bool awaiting) {
    const std::lock_guard lock(_awaitingLock);
    if (awaiting) {
        _awaitingCloud.insert(messageId);
    } else {
        _awaitingCloud.erase(messageId);
    }
}

void MyTD_Messages_NetworkManager::uploadStatus(const MyTD_Message& message, const char* status,
                                                Completion completion) {
    // Builds an entry for the logged member alone, so a member reports on their own state and
    // never writes over another's. The update goes to that entry and leaves the rest of the
    // message untouched.
    MyTD_Message_Recipient recipient;
    recipient.userId = MyTandivo::dataManager().getUserLoggedId().value_or("");
    recipient.status = status;
    const Reference ref =
        getMessageRecipientPath(message.details.messageId, message.details.conversationId, recipient.userId);
    // As in sendMessage, a path error is answered directly in the call, so the completion may run
    // before this method returns.
    if (!ref.ok()) {
        platform::systemLog(std::string(kClass) + "uploadStatus with error: " + ref.error->description);
        if (completion) completion(ref.error);
        return;
    }
    MyTandivo::networkManager().updateChildValuesOnRef(
        *ref.value, recipient.getDictionary(DATA_FOR_SERVER_UPDATE),
        [completion = std::move(completion)](const std::optional<platform::Error>& error, const DatabaseReference&) {
            if (completion) completion(error);
        });
}

// This and the two methods after it differ only in the status word. None of them looks at the
// current status, so the order in which a message moves through them is up to the caller.
void MyTD_Messages_NetworkManager::uploadStatusMessageSent(const MyTD_Message& message, Completion completion) {
    log("uploadStatusMessageSent");
    uploadStatus(message, "SENT", std::move(completion));
}

void MyTD_Messages_NetworkManager::uploadStatusMessageReceived(const MyTD_Message& message, Completion completion) {
    log("uploadStatusMessageReceived");
    uploadStatus(message, "RECEIVED", std::move(completion));
}

void MyTD_Messages_NetworkManager::uploadStatusMessageRead(const MyTD_Message& message, Completion completion) {
    log("uploadStatusMessageRead");
    uploadStatus(message, "READ", std::move(completion));
}

}  // namespace tandivo
