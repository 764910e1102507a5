// Paths, the single-read checks and where the users' cloud manager stores what it reads.
#include "users/MyTD_Users_NetworkManager.h"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_CloudPath.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/media/crypto.h"
#include "platform/runtime/queue.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"
#include "users/MyTD_Users_RowsFromCloud.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using Reference = MyTD_Users_NetworkManager::Reference;

DatabaseReference environmentRoot() { return MyTD_CloudPath::environmentRoot(); }

// The id check happens here, at the step that appends it, so a bad id turns the result into an
// error before any full path exists.
Reference keyed(const Reference& parent, const std::string& id) { return MyTD_CloudPath::keyed(parent, id); }

// Takes and answers a Reference, so an error from an earlier step can travel to the end of the
// path instead of being tested after each one.
Reference below(Reference ref, std::string_view relativePath) {
    return MyTD_CloudPath::below(std::move(ref), relativePath);
}

// The check's read, answered on the background global queue: the database's answer, or at once the
// id's error when the path could not be made.
void readOnce(const Reference& ref, std::string label, MyTD_NetworkManager::SnapshotCompletion completion) {
    // A Reference holds either a value or an error, so this test must come before either is
    // dereferenced.
    if (ref.ok()) {
        MyTandivo::networkManager().readValueOnce(*ref.value, std::move(label), std::move(completion));
        return;
    }
    platform::systemLog(label + " with error: " + ref.error->description);
    // The refusal is queued rather than called here, so a caller gets it on the same queue as a
    // real answer and not inside its own call. The error is copied into the task because ref may
    // be a temporary of the caller, gone before the task runs.
    MyTD_CloudListener::deliveryQueue().async([completion = std::move(completion), error = *ref.error] {
        if (completion) completion(std::nullopt, error);
    });
}

// The code lets a caller tell a member without this node from a read the database refused.
platform::Error nodeMissing() { return MyTD_Utils::createGenericErrorWithCode(kUserNodeMissingCode); }


// A public part goes where the member's records live: the logged user's through the logged-user manager,
// another member's through the public-user manager.
template <class Part>
void storeWhereItLives(bool isLoggedUser, const std::string& userId, const Part& part,
                       void (MyTD_User_Logged_Manager::*mine)(const Part&),
                       void (MyTD_Users_Public_Manager::*theirs)(const Part&, const std::string&)) {
    // The two setters differ in shape: the logged-user manager takes the part alone, while the
    // public-user manager also needs the id of the member it belongs to. Passing both as member
    // pointers keeps the choice in one place for details, status and counters.
    if (isLoggedUser) {
        (loggedManager().*mine)(part);
    } else {
        (MyTandivo::dataManager().usersPublicManager().get()->*theirs)(part, userId);
    }
}

}  // namespace

// Paths -----------------------------------------------------------------------------------------------------

DatabaseReference MyTD_Users_NetworkManager::getUsersPath() const { return environmentRoot().child("users"); }

// A tree beside users, not below it, so the search copies can be queried without reading the
// members' whole nodes.
DatabaseReference MyTD_Users_NetworkManager::getUsersSearchPath() const {
    return environmentRoot().child("users_search");
}

// For the id "abc" this gives users/abc/public. An empty id, or one with a slash, gives the id's
// error, which the details, status and counters paths built on this one hand on.
Reference MyTD_Users_NetworkManager::getUserPublicPath(const std::string& userId) const {
    return below(keyed(Reference::success(getUsersPath()), userId), "public");
}

// Built like the public path; the private details, counters, conversations and posts paths start
// from it and share its id check.
Reference MyTD_Users_NetworkManager::getUserPrivatePath(const std::string& userId) const {
    return below(keyed(Reference::success(getUsersPath()), userId), "private");
}

Reference MyTD_Users_NetworkManager::getUserPublicDetailsPath(const std::string& userId) const {
    return below(getUserPublicPath(userId), "details");
}

Reference MyTD_Users_NetworkManager::getUserPublicStatusPath(const std::string& userId) const {
    return below(getUserPublicPath(userId), "status");
}

Reference MyTD_Users_NetworkManager::getUserPublicCountersPath(const std::string& userId) const {
    return below(getUserPublicPath(userId), "counters");
}

Reference MyTD_Users_NetworkManager::getUserPrivateDetailsPath(const std::string& userId) const {
    return below(getUserPrivatePath(userId), "details");
}

Reference MyTD_Users_NetworkManager::getUserPrivateCountersPath(const std::string& userId) const {
    return below(getUserPrivatePath(userId), "counters");
}

Reference MyTD_Users_NetworkManager::getUserPrivateConversationsPath(const std::string& userId) const {
    return below(getUserPrivatePath(userId), "conversations");
}

// Two ids are checked here, the member's and then the conversation's; a bad one of either kind
// leaves the caller with an error and no reference.
Reference MyTD_Users_NetworkManager::getUserPrivateConversationPath(const std::string& userId,
                                                                    const std::string& conversationId) const {
    return keyed(getUserPrivateConversationsPath(userId), conversationId);
}

Reference MyTD_Users_NetworkManager::getUserPrivatePostsPath(const std::string& userId) const {
    return below(getUserPrivatePath(userId), "posts");
}

// As with a conversation row, both the member's id and the post's must be valid keys.
Reference MyTD_Users_NetworkManager::getUserPrivatePostPath(const std::string& userId,
                                                            const std::string& postId) const {
    return keyed(getUserPrivatePostsPath(userId), postId);
}

// The copy sits directly under the member's id, so the id is the last step and its check decides
// the result.
Reference MyTD_Users_NetworkManager::getUserSearchPath(const std::string& userId) const {
    return keyed(Reference::success(getUsersSearchPath()), userId);
}

// Answers a plain reference where the id paths answer a Result: 64 hex digits hold no character
// the database refuses. Members with the same full name arrive at the same entry, which is what
// lets it name a single holder.
DatabaseReference MyTD_Users_NetworkManager::getUserNamePath(const MyTD_User_Public_Details& details) const {
    // A digest: any name is one valid key of a bounded length, as the cloud's rules compute it.
    return environmentRoot().child("users_names").child(platform::media::crypto::sha256Hex(details.fullname()));
}

// Checks ----------------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::checkUser(const std::string& userId, PublicCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkUser");
    // The callback holds the manager weakly, so a read still under way does not keep it alive. The
    // id is captured by value because the caller's string may be gone when the answer comes.
    readOnce(getUserPublicPath(userId), "MyTD_Users_NetworkManager:CheckUser " + userId,
             [weak = weak_from_this(), userId, completion = std::move(completion)](
                 const std::optional<DataSnapshot>& snapshot, const std::optional<platform::Error>& error) {
                 MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkUser:response");
                 const auto answer = [&completion](const std::optional<MyTD_User_Public>& record,
                                                   const std::optional<platform::Error>& failure) {
                     if (completion) completion(record, failure);
                 };
                 // This test must stay ahead of the snapshot's use: a refused path arrives with an
                 // error and no snapshot.
                 if (error) return answer(std::nullopt, error);
                 const nlohmann::json value = snapshot->value();
                 // A missing node is answered before anything is parsed, so the stored records are
                 // not overwritten with a default one.
                 if (value.is_null()) return answer(std::nullopt, nodeMissing());
                 MyTD_User_Public record;
                 record.setFromDictionary(value);
                 // Parts are stored before the completion runs, so a caller that turns to the
                 // stored records finds this read's values there.
                 storeUserPublicDetails(userId, record.details);
                 storeUserPublicStatus(userId, record.status);
                 // Counters need the manager itself, whose mutex guards them; details and status
                 // go through static methods. If the manager is gone, the counters are skipped and
                 // the completion is still answered.
                 if (auto self = weak.lock()) self->storeUserPublicCounters(userId, record.counters);
                 answer(record, std::nullopt);
             });
}

void MyTD_Users_NetworkManager::checkMyUserPublicWithCompletion(PublicCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkMyUserPublicWithCompletion");
    // Read once and carried through, so the search copy and the name claim go to the member who
    // was checked even if the log-in changes meanwhile. With nobody logged in it is "", which the
    // path refuses, and the caller gets that error.
    const std::string userId = loggedUserId();
    checkUser(userId, [weak = weak_from_this(), userId, completion = std::move(completion)](
                          const std::optional<MyTD_User_Public>& record, const std::optional<platform::Error>& error) {
        MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkMyUserPublicWithCompletion:response");
        if (error) {
            if (completion) completion(std::nullopt, error);
            return;
        }
        // The caller is answered before the two follow-up writes are started, so success here says
        // nothing about their outcome.
        if (completion) completion(record, std::nullopt);
        // Every log-in start refreshes the user's search copy, at least its update time, and claims its name.
        if (auto self = weak.lock()) {
            // The record can be dereferenced because checkUser gives one whenever it gives no
            // error. No completion is passed, so the result of this write is not reported to the
            // caller.
            self->updateUserSearch(record->details, userId, nullptr);
            self->claimUserName(record->details, userId);
        }
    });
}

void MyTD_Users_NetworkManager::checkUserPrivate(const std::string& userId, PrivateCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkUserPrivate");
    // No weak reference is needed here: the callback uses static methods and the application-wide
    // managers, not this object.
    readOnce(getUserPrivatePath(userId), "MyTD_Users_NetworkManager:checkUserPrivate " + userId,
             [userId, completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                          const std::optional<platform::Error>& error) {
                 MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkUserPrivate:response");
                 const auto answer = [&completion](const std::optional<MyTD_User_Private>& record,
                                                   const std::optional<platform::Error>& failure) {
                     if (completion) completion(record, failure);
                 };
                 if (error) return answer(std::nullopt, error);
                 const nlohmann::json value = snapshot->value();
                 if (value.is_null()) return answer(std::nullopt, nodeMissing());
                 // Asked when the answer arrives, not when the read is sent. Another member's node
                 // goes whole into the private user tables, and the record that
                 // insertUpdateUserPrivate returns becomes the answer.
                 if (!isLoggedUser(userId)) {
                     return answer(
                         MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivate(userId, value),
                         std::nullopt);
                 }
                 MyTD_User_Private record;
                 record.setFromDictionary(value);
                 // The two row lists are built separately, after setFromDictionary, and replace
                 // whatever it left in them. The member pointer names the field that serves as
                 // each row's id.
                 record.conversations = rowsFromCloud<MyTD_User_Private_Conversations>(
                     value, "conversations", &MyTD_User_Private_Conversation::conversationId);
                 record.posts = rowsFromCloud<MyTD_User_Private_Posts>(value, "posts", &MyTD_User_Private_Post::postId);
                 MyTD_User_Logged_Manager& logged = loggedManager();
                 // The logged user's four parts are saved one by one, and the completion comes
                 // after the last of them.
                 logged.saveUserPrivateDetails(record.details);
                 logged.saveUserPrivateCounters(record.counters);
                 logged.saveUserPrivateConversations(record.conversations);
                 logged.saveUserPrivatePosts(record.posts);
                 answer(record, std::nullopt);
             });
}

void MyTD_Users_NetworkManager::checkMyUserPrivateWithCompletion(PrivateCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkMyUserPrivateWithCompletion");
    // With nobody logged in the id is "", so no read is sent and the completion gets the id's
    // error on the background queue.
    checkUserPrivate(
        loggedUserId(), [completion = std::move(completion)](const std::optional<MyTD_User_Private>& record,
                                                             const std::optional<platform::Error>& error) {
            MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:checkMyUserPrivateWithCompletion:response");
            // An error drops the record, so the completion sees one or the other and not both.
            if (completion) completion(error ? std::nullopt : record, error);
        });
}

// Who the records belong to -------------------------------------------------------------------------------

std::string MyTD_Users_NetworkManager::loggedUserId() { return tandivo::loggedUserId().value_or(""); }

bool MyTD_Users_NetworkManager::isLoggedUser(const std::string& userId) {
    // Asks the data manager on each call and keeps nothing, so the result follows the current
    // log-in.
    return MyTandivo::dataManager().getUserLoggedId() == userId;
}

void MyTD_Users_NetworkManager::storeUserPublicDetails(const std::string& userId,
                                                       const MyTD_User_Public_Details& details) {
    // The owner is decided at the moment of storing; details take no lock, unlike the counters
    // below.
    storeWhereItLives(isLoggedUser(userId), userId, details, &MyTD_User_Logged_Manager::saveUserPublicDetails,
                      &MyTD_Users_Public_Manager::saveUserPublicDetails);
}

void MyTD_Users_NetworkManager::storeUserPublicStatus(const std::string& userId,
                                                      const MyTD_User_Public_Status& status) {
    storeWhereItLives(isLoggedUser(userId), userId, status, &MyTD_User_Logged_Manager::saveUserPublicStatus,
                      &MyTD_Users_Public_Manager::saveUserPublicStatus);
}

void MyTD_Users_NetworkManager::storeUserPublicCounters(const std::string& userId,
                                                        const MyTD_User_Public_Counters& counters) {
    // A whole-counters store must not interleave with the merge of one changed counter.
    const std::lock_guard lock(publicCounterSynch);
    // The lock is held until the chosen manager's save returns, for the logged user's counters and
    // other members' alike.
    storeWhereItLives(isLoggedUser(userId), userId, counters, &MyTD_User_Logged_Manager::saveUserPublicCounters,
                      &MyTD_Users_Public_Manager::saveUserPublicCounters);
}

}  // namespace tandivo
