#pragma once
// The users' cloud manager: the paths under users/<uid> and users_search/<uid>, the single-read checks of a
// member's public and private node, the writes of each part (keeping the lower-cased search copy in step
// with the public details), the presence mark, the live listeners on the logged user's and other members'
// nodes (recorded in _handlers) and the server half of the member search. Created by the cloud core
// (MyTandivo networkManager usersNetworkManager) and owned by a shared_ptr; any thread may call it once the
// data layer is configured. Ids are checked before they reach a path: an id that is not one valid key of
// the database (empty, or with . # $ [ ] / or control characters) is refused with the database's
// InvalidArgument error and nothing is read, written or attached.
//
// Where answers run: checks on the background global queue, after storing; writes on the main queue, or at
// once on the calling thread when refused (offline, bad id, nothing stored to write); listeners hop to the
// background global queue before they parse, store and post; search answers on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_CloudManager_Base.h"
#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "users/MyTD_User_Private.h"
#include "users/MyTD_User_Public.h"

namespace tandivo {

// Posted on the background global queue by the listeners after they stored what arrived, with
// {MyTD_EVENT_USERINFO_USER_ID: the uid of the node listened to}; the two row events of the logged user's
// conversations also carry MyTD_EVENT_USERINFO_CONVERSATION_ID.
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PUBLIC_STATUS = "MyTD_EVENT_USER_UPDATED_PUBLIC_STATUS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS = "MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS = "MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PRIVATE_DETAILS = "MyTD_EVENT_USER_UPDATED_PRIVATE_DETAILS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PRIVATE_COUNTERS = "MyTD_EVENT_USER_UPDATED_PRIVATE_COUNTERS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS =
    "MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS";
inline constexpr const char* MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS = "MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS";

// The error of a check whose node does not exist and of a search query that finds no copy: empty domain,
// code 99.
inline constexpr int32_t kUserNodeMissingCode = 99;

// The search queries answer at most this many copies each.
inline constexpr size_t kUserSearchQueryLimit = 10;

class MyTD_Users_NetworkManager : public MyTD_CloudManager_Base,
                                  public std::enable_shared_from_this<MyTD_Users_NetworkManager> {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    using PublicCompletion = std::function<void(const std::optional<MyTD_User_Public>& userPublic,
                                                const std::optional<platform::Error>& error)>;
    using PrivateCompletion = std::function<void(const std::optional<MyTD_User_Private>& userPrivate,
                                                 const std::optional<platform::Error>& error)>;
    using SearchCompletion = std::function<void(const std::optional<std::vector<std::string>>& userIds,
                                                const std::optional<platform::Error>& error)>;

    MyTD_Users_NetworkManager() = default;

    // Paths: new references under the environment root. Those taking ids answer the id's error instead
    // of a reference when an id is not one valid key.

    platform::cloud::DatabaseReference getUsersPath() const;        // users
    platform::cloud::DatabaseReference getUsersSearchPath() const;  // users_search
    Reference getUserPublicPath(const std::string& userId) const;   // users/<uid>/public
    Reference getUserPrivatePath(const std::string& userId) const;  // users/<uid>/private
    Reference getUserPublicDetailsPath(const std::string& userId) const;
    Reference getUserPublicStatusPath(const std::string& userId) const;
    Reference getUserPublicCountersPath(const std::string& userId) const;
    Reference getUserPrivateDetailsPath(const std::string& userId) const;
    Reference getUserPrivateCountersPath(const std::string& userId) const;
    Reference getUserPrivateConversationsPath(const std::string& userId) const;
    Reference getUserPrivateConversationPath(const std::string& userId, const std::string& conversationId) const;
    Reference getUserPrivatePostsPath(const std::string& userId) const;
    Reference getUserPrivatePostPath(const std::string& userId, const std::string& postId) const;
    Reference getUserSearchPath(const std::string& userId) const;  // users_search/<uid>
    // users_names/<the SHA-256 hex of the details' full name>: the entry naming the member who holds that
    // public name. A notice (a "SYSTEM" message) speaks in its sender's name, and the cloud takes one only
    // from the member the entry names (or one who started with that name, see writePublic), so a member who
    // takes another's name for a moment cannot write one.
    platform::cloud::DatabaseReference getUserNamePath(const MyTD_User_Public_Details& details) const;

    // Checks: one read of the node, answered exactly once on the background global queue. The record,
    // after its parts were stored (the logged user's through the logged-user manager, another member's
    // public parts through the public-user manager and private node into the private user tables); or
    // error 99 when the node does not exist (nothing stored); or the database's error when it refuses the
    // read. The logged-user forms also answer the check's error; after a successful public check they
    // rewrite the user's search copy and claim the user's name (a member known before names were claimed
    // holds its own from its next log-in on).

    void checkUser(const std::string& userId, PublicCompletion completion);
    void checkMyUserPublicWithCompletion(PublicCompletion completion);
    void checkUserPrivate(const std::string& userId, PrivateCompletion completion);
    void checkMyUserPrivateWithCompletion(PrivateCompletion completion);

    // Writes: one child-values update of the node through the cloud core's guarded write; each top-level
    // key replaces that child of the node as a whole. The completion (may be empty) gets none, the
    // database's error, or, at once on the calling thread, the generic error when offline or the id's
    // error. Update mode never sends a creation time of 0: the details then leave the server's one alone.
    // The three public writes rewrite the search copy afterwards (whatever their outcome), after the
    // completion; the search copy leaves "specialization" as it was when the details carry no id. They claim
    // the details' name in the same write, so that nobody claims it in between (a name nobody holds goes
    // only with its claim); a name another member holds and carries goes without it.

    void createUserPublic(const MyTD_User_Public& userPublic, const std::string& userId, Completion completion);
    void updateUserPublic(const MyTD_User_Public& userPublic, const std::string& userId, Completion completion);
    void updateUserPublicDetails(const MyTD_User_Public_Details& details, const std::string& userId,
                                 Completion completion);
    void updateUserPublicStatus(const MyTD_User_Public_Status& status, const std::string& userId,
                                Completion completion);
    void updateUserSearch(const MyTD_User_Public_Details& details, const std::string& userId, Completion completion);
    // Writes userId into getUserNamePath(details), which the cloud takes while the member's public name is
    // the details' one and no other member holds that name now (another who held it and has since taken
    // another name no longer does). Sent without waiting, so it reaches the server after any public write
    // sent before it. A refusal (another member holds the name) is logged: the member keeps its name and
    // everything but notices, which the cloud takes from the holder alone. Details without a first or a last
    // name claim nothing.
    void claimUserName(const MyTD_User_Public_Details& details, const std::string& userId);
    // Replaces "conversations", "posts", "counters" and "details": rows the record lacks are dropped.
    void updateUserPrivate(const MyTD_User_Private& userPrivate, const std::string& userId, Completion completion);
    void updateUserPrivateDetails(const MyTD_User_Private_Details& details, const std::string& userId,
                                  Completion completion);
    // Replaces the rows they carry and keeps the others. Every row id is checked first.
    void updateUserPrivatePosts(const MyTD_User_Private_Posts& posts, const std::string& userId, Completion completion);
    void updateUserPrivateConversations(const MyTD_User_Private_Conversations& conversations, const std::string& userId,
                                        Completion completion);
    // One row under its own postId / conversationId.
    void updateUserPrivatePost(const MyTD_User_Private_Post& post, const std::string& userId, Completion completion);
    void updateUserPrivateConversation(const MyTD_User_Private_Conversation& conversation, const std::string& userId,
                                       Completion completion);

    // Writes of the logged user, from what is stored for it (the given row for the two single rows). With
    // no stored record (nobody logged in included) they write nothing and answer the generic error at once.

    void createMyUserPublicWithCompletion(Completion completion);
    void updateMyUserPublicWithCompletion(Completion completion);
    void updateMyUserPublicStatusWithCompletion(Completion completion);
    void updateMyUserPublicDetailsWithCompletion(Completion completion);
    void updateMyUserPrivateWithCompletion(Completion completion);
    void updateMyUserPrivateDetailsWithCompletion(Completion completion);
    void updateMyUserPrivatePostsWithCompletion(Completion completion);
    void updateMyUserPrivateConversationsWithCompletion(Completion completion);
    void updateMyUserPrivatePost(const MyTD_User_Private_Post& post, Completion completion);
    void updateMyUserPrivateConversation(const MyTD_User_Private_Conversation& conversation, Completion completion);

    // Counters of the logged user: a transaction adds the amount to users/<uid>/<public|private>/counters/
    // <key>, whenever the database can run it. Nothing answers.

    void addPublicMessageSent();
    void addPublicPostCreated();
    void addPublicLivestreaming(int32_t seconds);
    void addPrivateMessageSent();
    void addPrivateConversationCreated();
    void addPrivateLivestreaming(int32_t seconds);

    // Presence: the logged user's status with the server's time as last-online time. With no stored
    // status the write still goes out (it holds only that time). Errors are ignored.
    void setOnline();

    // Listeners (each attached once per node and type, recorded until removeAllHandlers) -------------------

    // A member's public status, counters (a first read, then each changed counter) and details.
    void synchUser(const std::string& userId);
    void synchUserStatus(const std::string& userId);
    void synchUserDetails(const std::string& userId);
    void synchUserCounters(const std::string& userId);
    // Detaches the member's three public listeners.
    void desynchUser(const std::string& userId);
    void synchMyUserPublic();
    // The logged user's post rows, conversation rows, private details and private counters. The row
    // listeners deliver each row changed, and each row added after the newest stored one.
    void synchMyUserPrivate();
    void synchMyUserPrivateDetails();
    void synchMyUserPrivateCounters();
    void synchMyUserPrivateConversations();
    void synchMyUserPrivatePosts();

    // Member search ----------------------------------------------------------------------------------------

    // Four queries over the search copies, ordered by "lastname", "firstname", "city" and "specialization",
    // each starting at the lower-cased keyword (not trimmed) and limited to kUserSearchQueryLimit. The
    // completion is called once per query, in the order the answers arrive.
    void getUsersWithKeyword(const std::string& keyword, SearchCompletion completion);
    // One query read once, answered on the main queue: the keys of the copies whose first name, last
    // name, city, affiliation or specialization contains keyword (possibly none); error 99 when the query
    // found no copy at all; the database's error when it refuses the read.
    void searchUserWithQuery(const platform::cloud::DatabaseQuery& query, const std::string& keyword,
                             SearchCompletion completion);

private:
    // The logged user's id, "" with nobody logged in (which no id check lets through).
    static std::string loggedUserId();
    static bool isLoggedUser(const std::string& userId);

    // Stores a member's public parts where that member's records live; counters under publicCounterSynch.
    static void storeUserPublicDetails(const std::string& userId, const MyTD_User_Public_Details& details);
    static void storeUserPublicStatus(const std::string& userId, const MyTD_User_Public_Status& status);
    void storeUserPublicCounters(const std::string& userId, const MyTD_User_Public_Counters& counters);

    // The guarded write of values at ref; the completion gets the answer's error.
    static void write(const char* label, const Reference& ref, nlohmann::json values, Completion completion);
    // write of the logged user's stored part; with none, the generic error at once and nothing written.
    template <class Part>
    void writeMine(const char* label, const std::optional<Part>& stored,
                   void (MyTD_Users_NetworkManager::*write)(const Part&, const std::string&, Completion),
                   Completion completion);
    // write of values at users/<userId>/public/<part> ("" for the public part itself) together with the claim
    // of the details' name, or, when the cloud refuses that (another member holds the name), without it;
    // then the search copy from details whatever the answer. The first write of a member's public part
    // (creating) also records the name under users_original_names/<userId>, with or without the claim: the name a member
    // starts with is its own, and speaks in its notices even when another member holds it.
    void writePublic(const char* label, const std::string& part, nlohmann::json values,
                     const MyTD_User_Public_Details& details, const std::string& userId, bool creating,
                     Completion completion);

    // Attaches listen() on ref unless a listener of ref's address and type is recorded; records it.
    using Listen = std::function<platform::cloud::ObserverHandle(const platform::cloud::DatabaseReference& ref)>;
    void attachOnce(const Reference& ref, std::string_view type, const Listen& listen);
    // One delivery that is not a removal: the key of the node or child delivered, and its value.
    using RowDelivery = std::function<void(const std::string& key, const nlohmann::json& value)>;
    // The two listeners of a row node: each row changed, and each row added from the newest stored time
    // (newestStored()) on, that time included; of the rows stored (storedRows(), keyed by their id field)
    // those stamped with it come again first and are passed over once when unchanged.
    template <class Rows, class Row>
    void attachRowListeners(const Reference& ref, const std::string& label, const std::string& cancelText,
                            const std::function<int64_t()>& newestStored, const std::function<Rows()>& storedRows,
                            std::string Row::*id, const RowDelivery& store);
    // Merges one changed counter into the stored public or private counters, stores and posts.
    void mergePublicCounter(const std::string& userId, const std::string& key, const nlohmann::json& value);
    void mergePrivateCounter(const std::string& userId, const std::string& key, const nlohmann::json& value);

    // Held while one changed public counter is merged into the stored counters.
    platform::RankedMutex publicCounterSynch{platform::lock_rank::kManager,
                                             "MyTD_Users_NetworkManager.publicCounterSynch"};
    // The same for private counters.
    platform::RankedMutex privateCounterSynch{platform::lock_rank::kManager,
                                              "MyTD_Users_NetworkManager.privateCounterSynch"};
    // Held while one user's listeners are tested and attached, or detached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Users_NetworkManager._synchObject"};
};

}  // namespace tandivo
