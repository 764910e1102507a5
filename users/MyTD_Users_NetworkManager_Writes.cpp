// The writes of the users' nodes and of the search copy, the logged user's writes from its stored records,
// the counters and presence.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudPath.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/log.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo {
namespace {

using Reference = MyTD_Users_NetworkManager::Reference;
using platform::cloud::DatabaseReference;
using Completion = MyTD_Users_NetworkManager::Completion;


// The details in update mode. A creation time the device does not know (0) is left out, so the one the
// server stamped at creation stays.
nlohmann::json detailsForUpdate(const MyTD_User_Public_Details& details) {
    // Example: details with timestamp_creation 0 are sent without that key, and an update leaves
    // keys it does not name untouched. With a known time the key stays in and is written.
    nlohmann::json values = details.getDictionary(DATA_FOR_SERVER_UPDATE);
    if (details.timestamp_creation == 0) values.erase("timestamp_creation");
    return values;
}

// A conversation row in update mode without its joining time: the cloud keeps the one a joining wrote, its
// own time, where the member's phones start the conversation's messages.
nlohmann::json withoutJoiningTime(nlohmann::json row) {
    // The guard is needed because erasing by key throws on a json value that is not an object,
    // such as null.
    if (row.is_object()) row.erase("timestamp_joined");
    return row;
}
nlohmann::json rowsForUpdate(nlohmann::json rows) {
    // Works on an object that maps row ids to rows and replaces each row in place. Anything else,
    // such as null for no rows, is returned as it came.
    if (rows.is_object()) {
        for (auto& row : rows) row = withoutJoiningTime(std::move(row));
    }
    return rows;
}

// ref, or the error of the first row id that the write would send as a key and that is not one valid key
// (rows without id are left out by the collection itself).
template <class Row>
Reference checkedRowIds(Reference ref, const std::vector<Row>& rows, std::string Row::*id) {
    // An earlier failure passes through unchanged, so checks can be chained and the first error is
    // the one reported.
    if (!ref.ok()) return ref;
    for (const Row& row : rows) {
        if ((row.*id).empty()) continue;
        // One bad id turns the whole write into a failure instead of dropping that row, so the
        // caller hears of it and nothing is sent in part.
        if (auto error = platform::cloud::validateKey(row.*id)) return Reference::failure(*error);
    }
    return ref;
}

// Adds amount to the counter key under counters by the cloud core's transaction.
void addToCounter(const Reference& counters, const char* key, int32_t amount) {
    // The counter methods take no completion, so a path that could not be built is logged and the
    // addition is dropped.
    if (!counters.ok()) {
        platform::systemLog(std::string("MyTD_Users_NetworkManager:counter ") + key +
                            " with error: " + counters.error->description);
        return;
    }
    // amount is a difference, not a total: the device sends what to add and needs no knowledge of
    // the current count.
    MyTandivo::networkManager().addValueToCounter(counters.value->child(key), amount);
}

// The cloud's rules refused the write.
bool isPermissionDenied(const std::optional<platform::Error>& error) {
    // The domain is compared as well as the code, because the same number can mean something else
    // in another domain. No error at all gives false.
    return error && error->domain == platform::cloud::kDatabaseErrorDomain &&
           error->code == static_cast<int>(platform::cloud::DatabaseError::PermissionDenied);
}

}  // namespace

// The guarded write -------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::write(const char* label, const Reference& ref, nlohmann::json values,
                                      Completion completion) {
    MyTD_Utils::logCurrentMethod(label);
    // With a failed ref nothing is sent, and completion runs right here, before write returns. On
    // the normal path it runs later, from the response, so callers must cope with both.
    if (!ref.ok()) {
        platform::systemLog(std::string(label) + " with error: " + ref.error->description);
        if (completion) completion(ref.error);
        return;
    }
    // Updates the named children of the node and leaves the others alone. The response label is
    // built into a string of its own, because the answer comes after this call has returned.
    // completion may be empty, and the error is then dropped.
    MyTandivo::networkManager().updateChildValuesOnRef(
        *ref.value, std::move(values),
        [response = std::string(label) + ":response", completion = std::move(completion)](
            const std::optional<platform::Error>& error, const platform::cloud::DatabaseReference&) {
            MyTD_Utils::logCurrentMethod(response);
            if (completion) completion(error);
        });
}

void MyTD_Users_NetworkManager::writePublic(const char* label, const std::string& part, nlohmann::json values,
                                            const MyTD_User_Public_Details& details, const std::string& userId,
                                            bool creating, Completion completion) {
    // An empty part stands for the whole public node. With "details" the reference points one
    // level lower, and values holds keys relative to that level.
    const Reference ref = part.empty() ? getUserPublicPath(userId) : MyTD_CloudPath::below(getUserPublicPath(userId), part);
    // One write from the environment's root: the part's values, and the claim of the details' name beside
    // them, so that nobody can claim the name between the two.
    const auto fromRoot = MyTD_CloudPath::valuesFromEnvironmentRoot(ref, values);
    // If the path failed, an empty object takes the place of the values. It is not sent, because
    // root below carries the same failure and write stops on it.
    nlohmann::json both = fromRoot.ok() ? *fromRoot.value : nlohmann::json::object();
    // A claim needs both first and last name. Without one of them the values are still written,
    // but neither users_names nor users_original_names is touched.
    const bool claims = fromRoot.ok() && !details.firstname.empty() && !details.lastname.empty();
    const std::string nameKey = *getUserNamePath(details).key();
    // Two members may truly carry one name: the one who came second keeps its notices through the name it
    // started with, which the cloud records only while its public part does not exist yet.
    if (claims && creating) both["users_original_names/" + userId] = nameKey;
    // Copied after the original name was added and before the claim is. When u1 is created with
    // name key n1, both holds users_original_names/u1 = n1 and users_names/n1 = u1, while this
    // copy lacks just the second. The fallback write therefore still records the original name.
    nlohmann::json withoutClaim = both;
    if (claims) both["users_names/" + nameKey] = userId;
    // Runs once per writePublic, after the last write has answered. It keeps its own copies of
    // details and userId, and a weak pointer, so a pending write does not keep the manager alive.
    auto finish = [weak = weak_from_this(), details, userId,
                   completion = std::move(completion)](const std::optional<platform::Error>& error) {
        // The caller is answered before the search copy is written, so success here does not mean
        // that the copy is already up to date.
        if (completion) completion(error);
        // Whatever the answer: the copy follows the details the device holds.
        if (auto self = weak.lock()) self->updateUserSearch(details, userId, nullptr);
    };
    // The target is the environment's root, not ref, because the values already carry their path
    // from there and the name entry lies outside the member's node.
    const Reference root = fromRoot.ok() ? Reference::success(MyTD_CloudPath::environmentRoot())
                                         : Reference::failure(*fromRoot.error);
    // The lambda is mutable because it moves withoutClaim and finish out of itself. That fits a
    // single answer per write; a second call would find them emptied.
    write(label, root, std::move(both),
          [label, root, claims, withoutClaim = std::move(withoutClaim),
           finish = std::move(finish)](const std::optional<platform::Error>& error) mutable {
              // Refused with the claim: another member holds the name and carries it now. The member keeps the
              // name, and everything but notices, which the cloud takes from the holder alone.
              if (claims && isPermissionDenied(error)) {
                  platform::systemLog(std::string(label) + ": the name is another member's; written without claiming it");
                  // The second write carries no claim and answers straight to finish, so there is
                  // no further retry. If the refusal had another cause, the error of this write
                  // reaches the caller. The return keeps finish from running twice.
                  write(label, root, std::move(withoutClaim), std::move(finish));
                  return;
              }
              // Reached on success, on errors other than a refusal, and on a refusal of a write
              // that claimed nothing.
              finish(error);
          });
}

// General forms -------------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::createUserPublic(const MyTD_User_Public& userPublic, const std::string& userId,
                                                 Completion completion) {
    // The one call that passes creating as true, so the original name is recorded here and not by
    // the updates. The empty part writes the public node itself, with the values in creation mode.
    writePublic("MyTD_Users_NetworkManager:createUserPublic", "", userPublic.getDictionary(DATA_FOR_SERVER_CREATION),
                userPublic.details, userId, true, std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPublic(const MyTD_User_Public& userPublic, const std::string& userId,
                                                 Completion completion) {
    // With a known creation time these values go out as they are, with "details" as one block that
    // replaces the stored one.
    nlohmann::json values = userPublic.getDictionary(DATA_FOR_SERVER_UPDATE);
    if (userPublic.details.timestamp_creation == 0) {
        // Replacing "details" whole would drop the server's creation time: its keys go one by one instead.
        values.erase("details");
        // detailsForUpdate has already removed the zero creation time, so no
        // "details/timestamp_creation" key arises. A details object with firstname "ada" becomes
        // the key "details/firstname" with value "ada", and siblings not listed stay in the cloud.
        const nlohmann::json details = detailsForUpdate(userPublic.details);
        for (const auto& [key, value] : details.items()) values["details/" + key] = value;
    }
    writePublic("MyTD_Users_NetworkManager:updateUserPublic", "", std::move(values), userPublic.details, userId,
                false, std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPublicDetails(const MyTD_User_Public_Details& details,
                                                        const std::string& userId, Completion completion) {
    // The reference already points at "details", so its keys are single children of the update and
    // need no prefix as in updateUserPublic. The name claim and the search copy follow from
    // writePublic.
    writePublic("MyTD_Users_NetworkManager:updateUserPublicDetails", "details", detailsForUpdate(details), details,
                userId, false, std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPublicStatus(const MyTD_User_Public_Status& status, const std::string& userId,
                                                       Completion completion) {
    // The status holds no name, so it goes through write directly, without a claim and without
    // renewing the search copy.
    write("MyTD_Users_NetworkManager:updateUserPublicStatus", getUserPublicStatusPath(userId),
          status.getDictionary(DATA_FOR_SERVER_UPDATE), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserSearch(const MyTD_User_Public_Details& details, const std::string& userId,
                                                 Completion completion) {
    // Also called by writePublic after each public write, with a null completion. A failure of
    // that call does not change the answer the caller already got.
    nlohmann::json values = details.getDictionaryForUserSearch();
    // Details without a specialization leave the copy's one as it was.
    if (details.specialization.empty()) values.erase("specialization");
    write("MyTD_Users_NetworkManager:updateUserSearch", getUserSearchPath(userId), std::move(values),
          std::move(completion));
}

void MyTD_Users_NetworkManager::claimUserName(const MyTD_User_Public_Details& details, const std::string& userId) {
    // Same condition as in writePublic: without both names there is no claim to make.
    if (details.firstname.empty() || details.lastname.empty()) return;
    const DatabaseReference entry = getUserNamePath(details);
    // Written at the parent with the name key as its one child, because write takes an object of
    // children while the entry itself is a plain string. Other members' entries beside it are
    // untouched.
    write("MyTD_Users_NetworkManager:claimUserName", Reference::success(*entry.parent()), {{*entry.key(), userId}},
          [](const std::optional<platform::Error>& error) {
              // The method has no completion, so a refusal, for instance because another member
              // holds the name, shows in the log alone.
              if (error) platform::systemLog("MyTD_Users_NetworkManager:claimUserName with error: " + error->description);
          });
}

void MyTD_Users_NetworkManager::updateUserPrivate(const MyTD_User_Private& userPrivate, const std::string& userId,
                                                  Completion completion) {
    // Both collections are checked before anything is sent, since they go out in one write. If
    // both hold a bad id, the conversation's error is reported, because the second check passes a
    // failed ref through.
    Reference ref = checkedRowIds(getUserPrivatePath(userId), userPrivate.conversations.elements,
                                  &MyTD_User_Private_Conversation::conversationId);
    ref = checkedRowIds(std::move(ref), userPrivate.posts.elements, &MyTD_User_Private_Post::postId);
    nlohmann::json values = userPrivate.getDictionary(DATA_FOR_SERVER_UPDATE);
    // The contains test matters: indexing a missing key would insert it with null, and the write
    // would then carry a "conversations" entry that the record did not have.
    if (values.contains("conversations")) values["conversations"] = rowsForUpdate(values["conversations"]);
    write("MyTD_Users_NetworkManager:updateUserPrivate", ref, std::move(values), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPrivateDetails(const MyTD_User_Private_Details& details,
                                                         const std::string& userId, Completion completion) {
    write("MyTD_Users_NetworkManager:updateUserPrivateDetails", getUserPrivateDetailsPath(userId),
          details.getDictionary(DATA_FOR_SERVER_UPDATE), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPrivatePosts(const MyTD_User_Private_Posts& posts, const std::string& userId,
                                                       Completion completion) {
    // Here the post ids are keys inside the values, so they are checked first; a bad one makes
    // write answer with the error and send nothing.
    write("MyTD_Users_NetworkManager:updateUserPrivatePosts",
          checkedRowIds(getUserPrivatePostsPath(userId), posts.elements, &MyTD_User_Private_Post::postId),
          posts.getDictionary(DATA_FOR_SERVER_UPDATE), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPrivateConversations(const MyTD_User_Private_Conversations& conversations,
                                                               const std::string& userId, Completion completion) {
    // Needs both steps: the ids are checked because they become keys, and each row loses its
    // joining time because the rows are sent whole.
    write("MyTD_Users_NetworkManager:updateUserPrivateConversations",
          checkedRowIds(getUserPrivateConversationsPath(userId), conversations.elements,
                        &MyTD_User_Private_Conversation::conversationId),
          rowsForUpdate(conversations.getDictionary(DATA_FOR_SERVER_UPDATE)), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPrivatePost(const MyTD_User_Private_Post& post, const std::string& userId,
                                                      Completion completion) {
    // The post id is part of the path here, not a key in the values, so checkedRowIds is not used.
    // The row's fields are updated one by one.
    write("MyTD_Users_NetworkManager:updateUserPrivatePost", getUserPrivatePostPath(userId, post.postId),
          post.getDictionary(DATA_FOR_SERVER_UPDATE), std::move(completion));
}

void MyTD_Users_NetworkManager::updateUserPrivateConversation(const MyTD_User_Private_Conversation& conversation,
                                                              const std::string& userId, Completion completion) {
    // A single row, so withoutJoiningTime is applied directly instead of through rowsForUpdate.
    // The update then does not name the joining time, and the cloud's value stays.
    write("MyTD_Users_NetworkManager:updateUserPrivateConversation",
          getUserPrivateConversationPath(userId, conversation.conversationId),
          withoutJoiningTime(conversation.getDictionary(DATA_FOR_SERVER_UPDATE)), std::move(completion));
}

// The logged user's writes ---------------------------------------------------------------------------------------

template <class Part>
void MyTD_Users_NetworkManager::writeMine(const char* label, const std::optional<Part>& stored,
                                          void (MyTD_Users_NetworkManager::*write)(const Part&, const std::string&,
                                                                                   Completion),
                                          Completion completion) {
    MyTD_Utils::logCurrentMethod(label);
    // Nothing stored means nothing is sent: completion gets a generic error before the method
    // returns. The parameter write is the pointer to the general form and hides the method of that
    // name, which is why the call below goes through this.
    if (!stored) {
        platform::systemLog(std::string(label) + " with error: nothing stored for the logged user");
        if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    (this->*write)(*stored, loggedUserId(), std::move(completion));
}

void MyTD_Users_NetworkManager::createMyUserPublicWithCompletion(Completion completion) {
    // The record is read from the logged manager at the time of the call, so changes must be
    // stored there before this is called.
    writeMine("MyTD_Users_NetworkManager:createMyUserPublicWithCompletion", loggedManager().getUserLoggedPublic(),
              &MyTD_Users_NetworkManager::createUserPublic, std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPublicWithCompletion(Completion completion) {
    writeMine("MyTD_Users_NetworkManager:updateMyUserPublicWithCompletion", loggedManager().getUserLoggedPublic(),
              &MyTD_Users_NetworkManager::updateUserPublic, std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPublicStatusWithCompletion(Completion completion) {
    writeMine("MyTD_Users_NetworkManager:updateMyUserPublicStatusWithCompletion",
              loggedManager().getUserLoggedPublicStatus(), &MyTD_Users_NetworkManager::updateUserPublicStatus,
              std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPublicDetailsWithCompletion(Completion completion) {
    // Goes through updateUserPublicDetails, so the logged user's name claim and search copy are
    // renewed as well.
    writeMine("MyTD_Users_NetworkManager:updateMyUserPublicDetailsWithCompletion",
              loggedManager().getUserLoggedPublicDetails(), &MyTD_Users_NetworkManager::updateUserPublicDetails,
              std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivateWithCompletion(Completion completion) {
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivateWithCompletion", loggedManager().getUserLoggedPrivate(),
              &MyTD_Users_NetworkManager::updateUserPrivate, std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivateDetailsWithCompletion(Completion completion) {
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivateDetailsWithCompletion",
              loggedManager().getUserLoggedPrivateDetails(), &MyTD_Users_NetworkManager::updateUserPrivateDetails,
              std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivatePostsWithCompletion(Completion completion) {
    // Reads the whole private record and passes on its posts. No record becomes an empty optional,
    // which writeMine turns into the error; a record without posts still goes on to the write.
    const auto stored = loggedManager().getUserLoggedPrivate();
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivatePostsWithCompletion",
              stored ? std::optional(stored->posts) : std::nullopt, &MyTD_Users_NetworkManager::updateUserPrivatePosts,
              std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivateConversationsWithCompletion(Completion completion) {
    const auto stored = loggedManager().getUserLoggedPrivate();
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivateConversationsWithCompletion",
              stored ? std::optional(stored->conversations) : std::nullopt,
              &MyTD_Users_NetworkManager::updateUserPrivateConversations, std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivatePost(const MyTD_User_Private_Post& post, Completion completion) {
    // The post comes from the caller, not from storage. The optional is left empty when nobody is
    // logged in, so writeMine answers with its error instead of building a path from an empty id.
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivatePost",
              loggedUserId().empty() ? std::nullopt : std::optional(post),
              &MyTD_Users_NetworkManager::updateUserPrivatePost, std::move(completion));
}

void MyTD_Users_NetworkManager::updateMyUserPrivateConversation(const MyTD_User_Private_Conversation& conversation,
                                                                Completion completion) {
    // Same guard as for a single post: with an empty logged id the conversation is not written and
    // completion gets the error.
    writeMine("MyTD_Users_NetworkManager:updateMyUserPrivateConversation",
              loggedUserId().empty() ? std::nullopt : std::optional(conversation),
              &MyTD_Users_NetworkManager::updateUserPrivateConversation, std::move(completion));
}

// Counters and presence ---------------------------------------------------------------------------------------------

void MyTD_Users_NetworkManager::addPublicMessageSent() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPublicMessageSent");
    // The logged user's id is read at the call, so the count goes to whoever is logged in at that
    // moment. The key must match the counter's name in the public counters node, whose changes
    // synchUserCounters listens for.
    addToCounter(getUserPublicCountersPath(loggedUserId()), "counter_public_messages_sent", 1);
}

void MyTD_Users_NetworkManager::addPublicPostCreated() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPublicPostCreated");
    addToCounter(getUserPublicCountersPath(loggedUserId()), "counter_post_created", 1);
}

void MyTD_Users_NetworkManager::addPublicLivestreaming(int32_t seconds) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPublicLivestreaming");
    // Adds the given seconds to the running total, so a caller reports each stretch once: calls
    // with 30 and 45 raise the counter by 75.
    addToCounter(getUserPublicCountersPath(loggedUserId()), "counter_public_livestreaming_seconds", seconds);
}

void MyTD_Users_NetworkManager::addPrivateMessageSent() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPrivateMessageSent");
    // Kept under the private counters, apart from the public messages; synchMyUserPrivateCounters
    // brings the new total back to the device.
    addToCounter(getUserPrivateCountersPath(loggedUserId()), "counter_private_messages_sent", 1);
}

void MyTD_Users_NetworkManager::addPrivateConversationCreated() {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPrivateConversationCreated");
    addToCounter(getUserPrivateCountersPath(loggedUserId()), "counter_private_conversation_created", 1);
}

void MyTD_Users_NetworkManager::addPrivateLivestreaming(int32_t seconds) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:addPrivateLivestreaming");
    addToCounter(getUserPrivateCountersPath(loggedUserId()), "counter_private_livestreaming_seconds", seconds);
}

void MyTD_Users_NetworkManager::setOnline() {
    // Passes no completion, so the caller does not learn the outcome.
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:setOnline");
    // The status holds only the last-online time, which update mode sends as the server's time: a status
    // not stored yet writes exactly what a stored one would.
    updateUserPublicStatus(loggedManager().getUserLoggedPublicStatus().value_or(MyTD_User_Public_Status{}),
                           loggedUserId(), nullptr);
}

}  // namespace tandivo
