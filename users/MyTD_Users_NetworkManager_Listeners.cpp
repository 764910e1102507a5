// The live listeners on the users' nodes: each delivery moves to the background global queue, is parsed,
// stored where the member's records live and announced.
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "core/MyTD_CloudListener.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_StartBoundary.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"
#include "users/MyTD_Users_RowsFromCloud.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using platform::cloud::ObserverHandle;

using Delivery = MyTD_CloudListener::Delivery;

// Takes the strings and the delivery by value and moves them on, so callers can pass temporaries.
// The handle that comes back is what attachOnce files under the node's url and type, and
// desynchUser removes a public listener by that same pair.
ObserverHandle observeInBackground(const platform::cloud::DatabaseQuery& query, DatabaseEventType type,
                                   std::string responseLabel, std::string cancelText, Delivery deliver) {
    return MyTD_CloudListener::observeInBackground(query, type, std::move(responseLabel), std::move(cancelText),
                                                   std::move(deliver));
}

// Sends event with userId as its payload. Callers post after their store call has returned, so an
// observer that reads the member's record in response finds the new value.
void post(const char* event, const std::string& userId) {
    platform::NotificationCenter::current().post(event, {{MyTD_EVENT_USERINFO_USER_ID, userId}});
}

// The value listener of one public part of userId: each value is parsed as Part, stored and announced.
template <class Part>
ObserverHandle observePublicPart(const DatabaseReference& ref, const std::string& userId, const char* label,
                                 std::string cancelText, void (*store)(const std::string&, const Part&),
                                 const char* event) {
    // The delivery captures store as a plain function pointer and holds no manager object. event
    // is kept as a bare pointer too, so it must be a constant that outlives the listener. A label
    // ending in "synchUserStatus" gives a response label ending in "synchUserStatus:response".
    return observeInBackground(ref, DatabaseEventType::Value, std::string(label) + ":response", std::move(cancelText),
                               [userId, store, event](const std::string&, const nlohmann::json& value) {
                                   // A fresh Part for each delivery: nothing an earlier value set
                                   // can linger in a field that this value lacks.
                                   Part part;
                                   part.setFromDictionary(value);
                                   store(userId, part);
                                   post(event, userId);
                               });
}

// Asks for the table at each call instead of keeping it. The pointer must not be null, so the
// database manager has to be set up before a private listener is attached or delivers.
MyTD_Users_Private_DBManager& privateTable() { return *MyTandivo::dbManager().usersPrivateDBManager(); }

// The cancel texts of the private listeners: "<label> UserID <uid> with error: ".
std::string privateCancelText(const char* label, const std::string& userId) {
    // The label comes without the class name, which is added here: "synchUserPrivatePosts" gives
    // "MyTD_Users_NetworkManager:synchUserPrivatePosts UserID <uid> with error: ".
    return std::string("MyTD_Users_NetworkManager:") + label + " UserID " + userId + " with error: ";
}

}  // namespace

// listen runs only when no handler is filed yet for this url and type, and its handle is filed at
// once. A repeated call for the same node therefore does nothing, and whatever listen does besides
// observing, such as the first read of the public counters, is skipped as well.
void MyTD_Users_NetworkManager::attachOnce(const Reference& ref, std::string_view type, const Listen& listen) {
    // A path that could not be built ends here. The synch methods return nothing, so this log line
    // is how the failure shows.
    if (!ref.ok()) {
        platform::systemLog("MyTD_Users_NetworkManager: no listener attached, with error: " + ref.error->description);
        return;
    }
    // The lock spans the check and the filing. Otherwise two threads could both find no handler
    // and attach two listeners, and each change would be handled twice.
    const std::lock_guard lock(_synchObject);
    // The type is part of the lookup, so one node can carry two listeners: attachRowListeners
    // files one as update and one as added under the same url.
    if (getHandlerForPath(ref.value->url(), type)) return;
    addHandler(listen(*ref.value), *ref.value, type);
}

// Public listeners ------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::synchUser(const std::string& userId) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchUser");
    // Held over the three calls, so that desynchUser, which takes the same lock, cannot run
    // between them. attachOnce locks _synchObject again on this thread, so it has to stay a
    // recursive mutex.
    const std::lock_guard lock(_synchObject);
    synchUserStatus(userId);
    synchUserCounters(userId);
    synchUserDetails(userId);
}

void MyTD_Users_NetworkManager::synchUserStatus(const std::string& userId) {
    const char* label = "MyTD_Users_NetworkManager:synchUserStatus";
    MyTD_Utils::logCurrentMethod(label);
    // Capturing by reference works because attachOnce runs this lambda before it returns. What
    // lives on is the inner delivery, and observePublicPart gives that its own copy of userId.
    attachOnce(getUserPublicStatusPath(userId), MyTD_HANDLER_TYPE_UPDATE, [&](const DatabaseReference& ref) {
        return observePublicPart(ref, userId, label,
                                 std::string(label) + " UserID " + userId + " with error: ", &storeUserPublicStatus,
                                 MyTD_EVENT_USER_UPDATED_PUBLIC_STATUS);
    });
}

void MyTD_Users_NetworkManager::synchUserDetails(const std::string& userId) {
    const char* label = "MyTD_Users_NetworkManager:synchUserDetails";
    MyTD_Utils::logCurrentMethod(label);
    attachOnce(getUserPublicDetailsPath(userId), MyTD_HANDLER_TYPE_UPDATE, [&](const DatabaseReference& ref) {
        // The type to parse is not written out: the template takes it from the signature of
        // storeUserPublicDetails, so changing that parameter changes how the value is read.
        return observePublicPart(ref, userId, label,
                                 std::string(label) + " UserId " + userId + " with error:", &storeUserPublicDetails,
                                 MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS);
    });
}

void MyTD_Users_NetworkManager::synchUserCounters(const std::string& userId) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchUserCounters");
    // The first read and the listener log their failures under one label.
    const std::string readLabel = "MyTD_Users_NetworkManager:synchUserCounters userId " + userId;
    // The read and the listener answer later, so they carry a weak pointer: an attached listener
    // does not keep the manager alive, and an answer after its end does nothing. The read is
    // needed because ChildChanged reports changes, not the values already there. It yields no
    // handle, so desynchUser ends the listener but cannot recall a read under way.
    attachOnce(getUserPublicCountersPath(userId), MyTD_HANDLER_TYPE_UPDATE,
               [weak = weak_from_this(), userId, readLabel](const DatabaseReference& ref) {
                   // The whole counters once, then each counter that changes.
                   MyTandivo::networkManager().readValueOnce(
                       ref, readLabel,
                       [weak, userId](const std::optional<DataSnapshot>& snapshot,
                                      const std::optional<platform::Error>& error) {
                           MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchUserCounters:response");
                           const auto self = weak.lock();
                           // The order matters: snapshot is dereferenced last, once an error has
                           // been ruled out. A node that does not exist is left alone, so counters
                           // already stored are not replaced by reset ones.
                           if (error || !self || !snapshot->exists()) return;
                           MyTD_User_Public_Counters counters;
                           counters.setFromDictionary(snapshot->value());
                           self->storeUserPublicCounters(userId, counters);
                           post(MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS, userId);
                       });
                   // Here a delivery is one child, the counter's name and its new value, not a
                   // whole record. It therefore goes through mergePublicCounter instead of being
                   // parsed and stored directly.
                   return observeInBackground(
                       ref, DatabaseEventType::ChildChanged, "MyTD_Users_NetworkManager:synchUserCounters:response2",
                       readLabel + " with error:", [weak, userId](const std::string& key, const nlohmann::json& value) {
                           if (auto self = weak.lock()) self->mergePublicCounter(userId, key, value);
                       });
               });
}

void MyTD_Users_NetworkManager::desynchUser(const std::string& userId) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:desynchUser");
    // Undoes synchUser for the three public nodes, whose handlers were filed as update. The logged
    // user's private listeners stay attached. The urls must come from the same path methods as at
    // attaching, or the handlers would not be found.
    const std::lock_guard lock(_synchObject);
    for (const Reference& ref :
         {getUserPublicDetailsPath(userId), getUserPublicStatusPath(userId), getUserPublicCountersPath(userId)}) {
        if (ref.ok()) removeHandlerForPath(ref.value->url(), MyTD_HANDLER_TYPE_UPDATE);
    }
}

void MyTD_Users_NetworkManager::synchMyUserPublic() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchMyUserPublic");
    // The logged user gets the same public listeners as any other member, so desynchUser with this
    // id ends them too.
    synchUser(loggedUserId());
}

// The logged user's private listeners ------------------------------------------------------------------------

void MyTD_Users_NetworkManager::synchMyUserPrivate() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchMyUserPrivate");
    // Groups the four calls as synchUser does, and likewise relies on the lock being recursive.
    const std::lock_guard lock(_synchObject);
    synchMyUserPrivatePosts();
    synchMyUserPrivateConversations();
    synchMyUserPrivateDetails();
    synchMyUserPrivateCounters();
}

void MyTD_Users_NetworkManager::synchMyUserPrivateDetails() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchMyUserPrivateDetails");
    // The id is fixed at attaching and the delivery keeps its own copy. A value that arrives after
    // another member has logged in is still stored under the member it belongs to.
    const std::string userId = loggedUserId();
    attachOnce(getUserPrivateDetailsPath(userId), MyTD_HANDLER_TYPE_UPDATE, [userId](const DatabaseReference& ref) {
        return observeInBackground(ref, DatabaseEventType::Value,
                                   "MyTD_Users_NetworkManager:synchMyUserPrivateDetails:response",
                                   privateCancelText("synchUserPrivateDetails", userId),
                                   [userId](const std::string&, const nlohmann::json& value) {
                                       // Asked at each delivery, not once at attaching, because
                                       // the logged user may have changed in between. The logged
                                       // user's details are parsed and go to the logged manager;
                                       // otherwise the raw value goes to the private table.
                                       if (isLoggedUser(userId)) {
                                           MyTD_User_Private_Details details;
                                           details.setFromDictionary(value);
                                           loggedManager().saveUserPrivateDetails(details);
                                       } else {
                                           privateTable().insertUpdateUserPrivateDetails(userId, value);
                                       }
                                       post(MyTD_EVENT_USER_UPDATED_PRIVATE_DETAILS, userId);
                                   });
    });
}

void MyTD_Users_NetworkManager::synchMyUserPrivateCounters() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:synchMyUserPrivateCounters");
    const std::string userId = loggedUserId();
    attachOnce(getUserPrivateCountersPath(userId), MyTD_HANDLER_TYPE_UPDATE,
               [weak = weak_from_this(), userId](const DatabaseReference& ref) {
                   // Unlike the public counters, these get no first read here: the listener brings
                   // the counters that change, and mergePrivateCounter lays each one over what is
                   // stored.
                   return observeInBackground(ref, DatabaseEventType::ChildChanged,
                                              "MyTD_Users_NetworkManager:synchMyUserPrivateCounters:response",
                                              privateCancelText("synchUserPrivateCounters", userId),
                                              [weak, userId](const std::string& key, const nlohmann::json& value) {
                                                  if (auto self = weak.lock())
                                                      self->mergePrivateCounter(userId, key, value);
                                              });
               });
}

void MyTD_Users_NetworkManager::synchMyUserPrivateConversations() {
    const char* label = "MyTD_Users_NetworkManager:synchMyUserPrivateConversations";
    MyTD_Utils::logCurrentMethod(label);
    const std::string userId = loggedUserId();
    // Passes what differs between conversations and posts: node, texts, newest stored time, stored
    // rows, id field and store step. The rows type must be named because it cannot be deduced from
    // a lambda, while the row type follows from the id member.
    attachRowListeners<MyTD_User_Private_Conversations>(
        getUserPrivateConversationsPath(userId), label, privateCancelText("synchUserPrivateConversations", userId),
        [userId] { return privateTable().getUserPrivateConversationMaxTimestamp(userId); },
        [userId] { return privateTable().getUserPrivateConversationsById(userId); },
        &MyTD_User_Private_Conversation::conversationId, [userId](const std::string& key, const nlohmann::json& value) {
            const auto row = rowFromCloud(key, value, &MyTD_User_Private_Conversation::conversationId);
            if (isLoggedUser(userId)) {
                loggedManager().saveUserPrivateConversation(row);
            } else {
                privateTable().insertUpdateUserPrivateConversation(userId, row.conversationId, value);
            }
            // Posted directly because post() carries the user id alone; here observers also learn
            // which conversation changed.
            platform::NotificationCenter::current().post(
                MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS,
                {{MyTD_EVENT_USERINFO_USER_ID, userId}, {MyTD_EVENT_USERINFO_CONVERSATION_ID, row.conversationId}});
        });
}

void MyTD_Users_NetworkManager::synchMyUserPrivatePosts() {
    const char* label = "MyTD_Users_NetworkManager:synchMyUserPrivatePosts";
    MyTD_Utils::logCurrentMethod(label);
    const std::string userId = loggedUserId();
    attachRowListeners<MyTD_User_Private_Posts>(
        getUserPrivatePostsPath(userId), label, privateCancelText("synchUserPrivatePosts", userId),
        [userId] { return privateTable().getUserPrivatePostMaxTimestamp(userId); },
        [userId] { return privateTable().getUserPrivatePostsById(userId); },
        &MyTD_User_Private_Post::postId, [userId](const std::string& key, const nlohmann::json& value) {
            const auto row = rowFromCloud(key, value, &MyTD_User_Private_Post::postId);
            if (isLoggedUser(userId)) {
                loggedManager().saveUserPrivatePost(row);
            } else {
                privateTable().insertUpdateUserPrivatePost(userId, row.postId, value);
            }
            // The event names the member but not the post, so an observer that needs the changed
            // row has to look through the posts.
            post(MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS, userId);
        });
}

template <class Rows, class Row>
void MyTD_Users_NetworkManager::attachRowListeners(const Reference& ref, const std::string& label,
                                                   const std::string& cancelText,
                                                   const std::function<int64_t()>& newestStored,
                                                   const std::function<Rows()>& storedRows, std::string Row::*id,
                                                   const RowDelivery& store) {
    // This listener watches the whole node without a start time. The reference capture ends with
    // attachOnce, while store lives on as the copy made for the by-value deliver parameter.
    attachOnce(ref, MyTD_HANDLER_TYPE_UPDATE, [&](const DatabaseReference& node) {
        return observeInBackground(node, DatabaseEventType::ChildChanged, label + ":response", cancelText, store);
    });
    // newestStored and storedRows are called inside this lambda, so the stored rows are read only
    // when the listener is really being attached.
    attachOnce(ref, MyTD_HANDLER_TYPE_ADDED, [&](const DatabaseReference& node) {
        // Rows stored before the newest stored time are not downloaded again; they arrive through the
        // changes when they change. That time itself is included: another row may have changed in it.
        const int64_t start = MyTD_StartBoundary::startAt(newestStored());
        // Read before the listener exists, so the list cannot contain a row this listener itself
        // delivered. If start is 500 and rows with times 400 and 500 are stored, it holds the
        // second one, which the query from 500 on also covers.
        const std::vector<Row> storedAtStart = storedRows().getAllAt(&Row::timestamp_update, start);
        return observeInBackground(node.orderByChild("timestamp_update").startAt(start), DatabaseEventType::ChildAdded,
                                   label + ":response2", cancelText,
                                   MyTD_StartBoundary::rowsDelivery(storedAtStart, id, store));
    });
}

// Counter merges -----------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::mergePublicCounter(const std::string& userId, const std::string& key,
                                                   const nlohmann::json& value) {
    {
        // Spans reading, changing and storing. Without it two changes arriving together could
        // start from the same record, and the later store would undo the counter set by the other.
        const std::lock_guard lock(publicCounterSynch);
        // No stored record yet: the merge starts from reset counters.
        MyTD_User_Public_Counters counters;
        if (auto stored = MyTandivo::dbManager().usersPublicDBManager()->getUserPublicById(userId)) {
            counters = stored->counters;
        }
        // The store takes the full set of counters, which is why one changed value is first merged
        // into it. value is the cloud's new total, not an amount to add: with 5 stored and 6
        // delivered, the result is 6.
        counters.setSingleCounter(key, value);
        storeUserPublicCounters(userId, counters);
    }
    // Posted after the inner block has released the lock, so observers do not hold up other
    // merges.
    post(MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS, userId);
}

void MyTD_Users_NetworkManager::mergePrivateCounter(const std::string& userId, const std::string& key,
                                                    const nlohmann::json& value) {
    {
        // Private counters have a lock of their own, so their merges and the public ones do not
        // wait for each other.
        const std::lock_guard lock(privateCounterSynch);
        MyTD_User_Private_Counters counters;
        // The starting counters come from the private table for the logged user as well; without a
        // stored record the merge starts from a newly made set.
        if (auto stored = privateTable().getUserPrivateById(userId)) counters = stored->counters;
        counters.setSingleCounter(key, value);
        if (isLoggedUser(userId)) {
            loggedManager().saveUserPrivateCounters(counters);
        } else {
            // The table gets the merged set in its database form, not the delivered value, which
            // is just one counter.
            privateTable().insertUpdateUserPrivateCounters(userId, counters.getDictionary(DATA_FOR_DATABASE));
        }
    }
    post(MyTD_EVENT_USER_UPDATED_PRIVATE_COUNTERS, userId);
}

}  // namespace tandivo
