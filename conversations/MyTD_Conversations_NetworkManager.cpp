/*
 * Reads, watches and writes the "info" branch of a conversation in the cloud database, with its
 * details, counters and users below. The path methods build on one another and give a Reference
 * that can hold an error instead of a value, so an id that is no key is noticed before the cloud
 * is called. Listeners parse what arrives, have the conversations manager save it and then post an
 * event; they are registered by path and handler type, so a second start finds them. Writes merge
 * children into a path and answer with the caller's own record. One lock covers starting and
 * stopping the listeners, another the merging of single counters.
 */
#include "conversations/MyTD_Conversations_NetworkManager.h"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_Manager.h"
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

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using platform::cloud::ObserverHandle;
using Reference = MyTD_Conversations_NetworkManager::Reference;

constexpr const char* kClass = "MyTD_Conversations_NetworkManager:";

std::string label(const char* method) { return std::string(kClass) + method; }
constexpr MyTD_MethodLog log{kClass};

MyTD_Conversations_Manager& conversationsManager() { return *MyTandivo::dataManager().conversationsManager(); }

// The event carries just the id, so a receiver has to look the data up. That is why the listeners
// below save first and post afterwards.
void post(const char* event, const std::string& conversationId) {
    platform::NotificationCenter::current().post(event, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}});
}

// A record read below a path must name the id of that path: a details or member naming another would be
// stored under the wrong conversation or member. One without an id takes the path's.
bool takesPathId(std::string& recordId, const std::string& pathId, const std::string& what) {
    // recordId belongs to the caller's record and is filled in there. Below path "c7", an empty id
    // becomes "c7" and passes, "c7" passes as it is, and "c9" is logged and refused, so the caller
    // must drop that record.
    if (recordId.empty()) recordId = pathId;
    if (recordId == pathId) return true;
    platform::systemLog(std::string(kClass) + "skipped " + what + " " + recordId + " delivered at " + pathId +
                        ": its id differs from its path");
    return false;
}

// The answer of a write refused before it starts (an id that is no key): logged, generic error at once.
template <class Completion>
void refuse(const char* method, const Reference& ref, const Completion& completion) {
    platform::systemLog(label(method) + " with error: " + ref.error->description);
    // The caller gets this answer before its own call returns, unlike the answer of a write that
    // was started. The precise reason goes to the log alone.
    if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
}

// The guarded merge of values into ref; the completion gets (passed, none) or (none, the error).
template <class Record, class Completion>
void write(const char* method, const DatabaseReference& ref, nlohmann::json values, Record passed,
           Completion completion) {
    // The lambda keeps method as a bare pointer until the answer arrives, so callers must pass a
    // text that lives that long, such as a string literal. passed is the record as handed in, not
    // one read back: values that the server fills in are missing from it.
    MyTandivo::networkManager().updateChildValuesOnRef(
        ref, std::move(values),
        [method, passed = std::move(passed), completion = std::move(completion)](
            const std::optional<platform::Error>& error, const DatabaseReference&) {
            MyTD_Utils::logCurrentMethod(label(method) + ":response");
            if (!completion) return;
            // A cloud error is handed on unchanged here, whereas refuse replaces it with the
            // generic one.
            if (error) return completion(std::nullopt, error);
            completion(passed, std::nullopt);
        });
}

}  // namespace

// Paths -------------------------------------------------------------------------------------------------------

Reference MyTD_Conversations_NetworkManager::getConversations() const {
    // No id goes into this path, so it is a success in each case and createConversationID can take
    // its value without a test.
    return Reference::success(MyTD_CloudPath::environmentRoot().child("conversations"));
}

Reference MyTD_Conversations_NetworkManager::getConversation(const std::string& conversationId) const {
    // For id "c7" this is conversations/c7/info below the environment root. The id goes through
    // keyed, which can refuse it; fixed names go through below. The error travels along the chain,
    // so callers test just the final reference.
    return MyTD_CloudPath::below(MyTD_CloudPath::keyed(getConversations(), conversationId), "info");
}

Reference MyTD_Conversations_NetworkManager::getConversationDetails(const std::string& conversationId) const {
    return MyTD_CloudPath::below(getConversation(conversationId), "details");
}

Reference MyTD_Conversations_NetworkManager::getConversationCounters(const std::string& conversationId) const {
    return MyTD_CloudPath::below(getConversation(conversationId), "counters");
}

Reference MyTD_Conversations_NetworkManager::getConversationUsers(const std::string& conversationId) const {
    return MyTD_CloudPath::below(getConversation(conversationId), "users");
}

Reference MyTD_Conversations_NetworkManager::getConversationUser(const std::string& conversationId,
                                                                 const std::string& userId) const {
    // Two ids are checked on this path, the conversation's further up and the user's here; either
    // one can make the reference fail.
    return MyTD_CloudPath::keyed(getConversationUsers(conversationId), userId);
}

// Read once ---------------------------------------------------------------------------------------------------

void MyTD_Conversations_NetworkManager::checkConversation(const std::string& conversationId,
                                                          ConversationCompletion completion) {
    log("checkConversation");
    const Reference ref = getConversation(conversationId);
    if (!ref.ok()) {
        platform::systemLog(label("checkConversation ") + conversationId + " with error: " + ref.error->description);
        // Answered from the delivery queue rather than inside this call, so a caller isn't called
        // back while it is still in the middle of asking.
        MyTD_CloudListener::deliveryQueue().async([completion = std::move(completion)] {
            if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        });
        return;
    }
    MyTandivo::networkManager().readValueOnce(
        *ref.value, label("checkConversation ") + conversationId,
        [conversationId, completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                             const std::optional<platform::Error>& error) {
            log("checkConversation:response");
            const auto answer = [&](const std::optional<MyTD_Conversation>& conversation,
                                    const std::optional<platform::Error>& failure) {
                if (completion) completion(conversation, failure);
            };
            if (error) return answer(std::nullopt, error);
            const nlohmann::json value = snapshot->value();
            // Null means that nothing is stored at this path. It is answered as an error, so that
            // no empty conversation is saved under the id.
            if (value.is_null()) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            MyTD_Conversation conversation;
            conversation.setFromDictionary(value);
            // Checked before saving: a record naming another conversation would otherwise
            // overwrite that one in the local table.
            if (!takesPathId(conversation.details.conversationId, conversationId, "conversation")) {
                return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            }
            // The caller gets the conversation as saveConversation returns it, not the one just
            // parsed.
            answer(conversationsManager().saveConversation(conversation), std::nullopt);
        });
}

// Listeners ---------------------------------------------------------------------------------------------------

void MyTD_Conversations_NetworkManager::synchConversation(const std::string& conversationId) {
    log("synchConversation");
    // desynchConversation takes the same lock, so starting and stopping can't mix. The three
    // methods called here take none themselves, yet each looks for a handler and adds one in
    // separate steps: without this lock two threads could both find none and register two
    // listeners.
    const std::lock_guard lock(_synchObject);
    synchConversationDetails(conversationId);
    synchConversationUsers(conversationId);
    synchConversationCounters(conversationId);
}

void MyTD_Conversations_NetworkManager::synchConversationDetails(const std::string& conversationId) {
    const Reference ref = getConversationDetails(conversationId);
    const std::string cancelText = label("synchConversationDetails with error: ");
    if (!ref.ok()) return platform::systemLog(cancelText + ref.error->description);
    // Already watched: a second listener would save each change and post its event twice.
    if (getHandlerForPath(ref.value->url(), MyTD_HANDLER_TYPE_UPDATE)) return;
    // A value listener brings the whole details at the start and again after each change, so no
    // separate first read is needed, unlike for the counters.
    const ObserverHandle handle = MyTD_CloudListener::observeInBackground(
        *ref.value, DatabaseEventType::Value, label("synchConversationDetails:response"), cancelText,
        [conversationId](const std::string&, const nlohmann::json& value) {
            MyTD_Conversation_Details details;
            details.setFromDictionary(value);
            if (!takesPathId(details.conversationId, conversationId, "details")) return;
            conversationsManager().saveConversationDetails(details);
            post(MyTD_EVENT_CONVERSATION_UPDATED_DETAILS, conversationId);
        });
    addHandler(handle, *ref.value, MyTD_HANDLER_TYPE_UPDATE);
}

// Members need two listeners with the same handling: one for entries that change, one for entries
// that are new since the last stored state. They are registered under different handler types,
// because a path and type together identify a handler.
void MyTD_Conversations_NetworkManager::synchConversationUsers(const std::string& conversationId) {
    const Reference ref = getConversationUsers(conversationId);
    const std::string cancelText = label("synchConversationUsers with error: ");
    if (!ref.ok()) return platform::systemLog(cancelText + ref.error->description);
    const std::string path = ref.value->url();
    if (getHandlerForPath(path, MyTD_HANDLER_TYPE_UPDATE)) return;
    const auto save = [conversationId](const std::string& userId, const nlohmann::json& value) {
        MyTD_Conversation_User user;
        user.setFromDictionary(value);
        // Here the path's id is the key of the child that was delivered, so the entry is compared
        // with the user it is stored under.
        if (!takesPathId(user.userId, userId, "member")) return;
        conversationsManager().saveConversationUser(user, conversationId);
        post(MyTD_EVENT_CONVERSATION_UPDATED_USERS, conversationId);
    };
    addHandler(MyTD_CloudListener::observeInBackground(*ref.value, DatabaseEventType::ChildChanged,
                                                       label("synchConversationUsers:response"), cancelText, save),
               *ref.value, MyTD_HANDLER_TYPE_UPDATE);
    if (getHandlerForPath(path, MyTD_HANDLER_TYPE_ADDED)) return;
    // From the newest stored status time itself: another member's entry may have changed in that millisecond.
    const auto stored = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
    // A conversation that isn't stored yet counts as one without members.
    const MyTD_Conversation_Users members = stored ? stored->users : MyTD_Conversation_Users{};
    // With stored status times 1000, 2000 and 2000 the newest is 2000, so the entry of 1000 isn't
    // asked for again. The inclusive start brings back both entries of 2000, which is why
    // rowsDelivery is given the stored members of that very time.
    const int64_t start = MyTD_StartBoundary::startAt(members.getMaxTimestampUpdate());
    // The listener sits on the ordered query but is registered under the plain members path, the
    // one desynchConversation looks up when it removes the handlers.
    addHandler(MyTD_CloudListener::observeInBackground(
                   ref.value->orderByChild("timestamp_status_update").startAt(start), DatabaseEventType::ChildAdded,
                   label("synchConversationUsers:response2"), cancelText,
                   MyTD_StartBoundary::rowsDelivery(members.getUsersWithTimestampUpdate(start),
                                                    &MyTD_Conversation_User::userId, save)),
               *ref.value, MyTD_HANDLER_TYPE_ADDED);
}

void MyTD_Conversations_NetworkManager::synchConversationCounters(const std::string& conversationId) {
    const Reference ref = getConversationCounters(conversationId);
    const std::string cancelText = label("synchConversationCounters with error: ");
    if (!ref.ok()) return platform::systemLog(cancelText + ref.error->description);
    // This test also guards the read below, so the whole counters are fetched only when the
    // listener is about to be started.
    if (getHandlerForPath(ref.value->url(), MyTD_HANDLER_TYPE_UPDATE)) return;
    // The whole counters once (not recorded), then each counter that changes.
    MyTandivo::networkManager().readValueOnce(
        *ref.value, label("synchConversationCounters"),
        [conversationId](const std::optional<DataSnapshot>& snapshot, const std::optional<platform::Error>& error) {
            log("synchConversationCounters:response");
            // On an error or without any counters the stored ones stay, and no event is posted.
            if (error || snapshot->value().is_null()) return;
            MyTD_Conversation_Counters counters;
            counters.setFromDictionary(snapshot->value());
            conversationsManager().saveConversationCounters(counters, conversationId);
            post(MyTD_EVENT_CONVERSATION_UPDATED_COUNTERS, conversationId);
        });
    // A changed child arrives as one key with its value, not as the whole set, so it has to be
    // merged into the stored counters. The weak pointer lets a late delivery end quietly when this
    // object is gone.
    addHandler(
        MyTD_CloudListener::observeInBackground(
            *ref.value, DatabaseEventType::ChildChanged, label("synchConversationCounters:response2"), cancelText,
            [weak = weak_from_this(), conversationId](const std::string& key, const nlohmann::json& value) {
                if (auto self = weak.lock()) self->mergeCounter(conversationId, key, value);
            }),
        *ref.value, MyTD_HANDLER_TYPE_UPDATE);
}

void MyTD_Conversations_NetworkManager::mergeCounter(const std::string& conversationId, const std::string& key,
                                                     const nlohmann::json& value) {
    {
        // Loading, changing and saving must be one step, as the whole set is written back. Say a
        // is 4 and b is 2, and changes to a = 5 and b = 3 arrive together: if both loaded the old
        // set, the later save would bring back a = 4 or b = 2.
        const std::lock_guard lock(conversationCounterSynch);
        const auto stored = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
        // Without a stored conversation the merge starts from default counters, so the change
        // isn't lost.
        MyTD_Conversation_Counters counters = stored ? stored->counters : MyTD_Conversation_Counters{};
        counters.setSingleCounter(key, value);
        conversationsManager().saveConversationCounters(counters, conversationId);
    }
    // Posted after the block has released the lock, so no receiver runs while it is held and a
    // slow one doesn't hold up the next counter.
    post(MyTD_EVENT_CONVERSATION_UPDATED_COUNTERS, conversationId);
}

void MyTD_Conversations_NetworkManager::desynchConversation(const std::string& conversationId) {
    log("desynchConversation");
    const std::lock_guard lock(_synchObject);
    // The same three paths that synchConversation starts; a branch added there must be added here
    // too, or its listener stays. An invalid id gives three failed references and nothing is
    // removed.
    for (const Reference& ref : {getConversationDetails(conversationId), getConversationUsers(conversationId),
                                 getConversationCounters(conversationId)}) {
        if (ref.ok()) removeHandlerForPath(ref.value->url());
    }
}

// Writes ------------------------------------------------------------------------------------------------------

std::string MyTD_Conversations_NetworkManager::createConversationID() {
    log("createConversationID");
    // Only the key of a new child reference is used; nothing is written to the cloud yet.
    return getConversations().value->childByAutoId().key().value_or("");
}

// Writes a new conversation together with the entries of alongside in a single update. The
// conversation comes by reference because a missing id is filled in on the caller's object, which
// thus knows it before the cloud has answered.
void MyTD_Conversations_NetworkManager::createConversation(MyTD_Conversation& conversation,
                                                           const nlohmann::json& alongside,
                                                           ConversationCompletion completion) {
    log("createConversation");
    if (MyTD_Utils::isStringEmptyOrNull(conversation.details.conversationId)) {
        conversation.details.conversationId = createConversationID();
    }
    const Reference ref = getConversation(conversation.details.conversationId);
    if (!ref.ok()) return refuse("createConversation", ref, completion);
    // The values are addressed from the environment root rather than from the conversation,
    // because alongside may reach into other branches and one update needs one common starting
    // point.
    auto values = MyTD_CloudPath::valuesFromEnvironmentRoot(ref, conversation.getDictionary(DATA_FOR_SERVER_CREATION));
    if (!values.ok()) return refuse("createConversation", ref, completion);
    // The paths in alongside must therefore start at the environment root as well. One that equals
    // a path of the conversation replaces its value.
    for (const auto& [path, value] : alongside.items()) (*values.value)[path] = value;
    write("createConversation", MyTD_CloudPath::environmentRoot(), std::move(*values.value),
          conversation, std::move(completion));
}

void MyTD_Conversations_NetworkManager::updateConversationDetails(const MyTD_Conversation_Details& details,
                                                                  DetailsCompletion completion) {
    log("updateConversationDetails");
    const Reference ref = getConversationDetails(details.conversationId);
    if (!ref.ok()) return refuse("updateConversationDetails", ref, completion);
    // The values are a copy made for this write, so taking the creation time out below doesn't
    // alter the details given back to the caller.
    nlohmann::json values = details.getDictionary(DATA_FOR_SERVER_UPDATE);
    // A creation time the device does not know yet (0) is left out, so the one the server stamped stays.
    if (details.timestamp_creation == 0) values.erase("timestamp_creation");
    write("updateConversationDetails", *ref.value, std::move(values), details, std::move(completion));
}

// The shared body of inviteUser, joinUser and updateUser, which differ only in the mode and the
// name for the log. The mode decides which fields getDictionary puts out; as the write merges,
// fields it leaves out keep their value in the cloud.
void MyTD_Conversations_NetworkManager::writeUser(const char* method, const MyTD_Conversation_User& user,
                                                  const std::string& conversationId, std::string_view mode,
                                                  UserCompletion completion) {
    log(method);
    const Reference ref = getConversationUser(conversationId, user.userId);
    if (!ref.ok()) return refuse(method, ref, completion);
    write(method, *ref.value, user.getDictionary(mode), user, std::move(completion));
}

void MyTD_Conversations_NetworkManager::inviteUser(const MyTD_Conversation_User& user,
                                                   const std::string& conversationId, UserCompletion completion) {
    writeUser("inviteUser", user, conversationId, DATA_FOR_SERVER_INVITATION_CREATED, std::move(completion));
}

void MyTD_Conversations_NetworkManager::joinUser(const MyTD_Conversation_User& user, const std::string& conversationId,
                                                 UserCompletion completion) {
    writeUser("joinUser", user, conversationId, DATA_FOR_SERVER_INVITATION_ACCEPTED, std::move(completion));
}

// For changes to an existing entry, such as the "LEFT" that leaveConversation sets after its
// system message.
void MyTD_Conversations_NetworkManager::updateUser(const MyTD_Conversation_User& user,
                                                   const std::string& conversationId, UserCompletion completion) {
    writeUser("updateUser", user, conversationId, DATA_FOR_SERVER_UPDATE, std::move(completion));
}

void MyTD_Conversations_NetworkManager::updateWritingFlagForUser(const std::string& userId,
                                                                 const std::string& conversationId) {
    log("updateWritingFlagForUser");
    // There is no completion to report to, so both an invalid id and a failed write end in the
    // log. The ids are copied, as the answer comes after this call.
    const auto failed = [userId, conversationId](const platform::Error& error) {
        platform::systemLog("updateWritingFlagForUser: userId: " + userId + " - conv: " + conversationId +
                            " - error: " + error.description);
    };
    const Reference ref = getConversationUser(conversationId, userId);
    if (!ref.ok()) return failed(*ref.error);
    // Merges this one field, so the member's status and other values stay untouched. The server
    // sets the time, which makes the writing times of several phones comparable even if their
    // clocks differ.
    MyTandivo::networkManager().updateChildValuesOnRef(
        *ref.value, {{"timestamp_lastWriting", serverTimestampPlaceholder()}},
        [failed](const std::optional<platform::Error>& error, const DatabaseReference&) {
            if (error) failed(*error);
        });
}

}  // namespace tandivo
