/*
 * Moves posts between the cloud's posts node and the local store. Each path to a single post is
 * built as a Result, so an id that cannot be a key ends the call before the cloud is asked for
 * anything. Listeners are attached through listenOnce; a delivery fills a fresh record from JSON,
 * stores it and then posts an event, so the storing step comes before observers are told. Writes
 * send values to the cloud and store nothing locally; the listeners bring the result back.
 * Deliveries may run at the same time, which is why announced ids and counter merges have locks of
 * their own.
 */
#include "posts/MyTD_Posts_NetworkManager.h"

#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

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
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using Reference = MyTD_Posts_NetworkManager::Reference;

// A plain pointer, so one side of a concatenation has to be a std::string: kClass +
// std::string(label) compiles, while adding two character pointers does not.
constexpr const char* kClass = "MyTD_Posts_NetworkManager:";

constexpr MyTD_MethodLog log{kClass};

// The label is the method's bare name: "checkPost" is logged as
// "MyTD_Posts_NetworkManager:checkPost with error: " and the description.
void logFailure(const std::string& label, const platform::Error& error) {
    platform::systemLog(kClass + label + " with error: " + error.description);
}

// Both lookups dereference what the core hands out, so they may be used only while the data
// manager and the database manager hold their posts managers.
MyTD_Posts_Manager& postsManager() { return *MyTandivo::dataManager().postsManager(); }
MyTD_Posts_DBManager& postsTable() { return *MyTandivo::dbManager().postsDBManager(); }

// Call it after the record is stored and with none of this class's locks held, as mergeCounter
// does by closing its lock scope first.
void postEvent(const char* name, const std::string& postId) {
    platform::NotificationCenter::current().post(name, {{MyTD_EVENT_USERINFO_POST_ID, postId}});
}

// The post a node holds, when it is the post of the key it was delivered under (a node without its own id
// takes the key); one naming another post would be stored, and announced, under the wrong id.
std::optional<MyTD_Post> postAt(const std::string& key, const nlohmann::json& value) {
    MyTD_Post post;
    post.setFromDictionary(value);
    if (MyTD_Utils::isStringEmptyOrNull(post.details.postId)) post.details.postId = key;
    // For key "a", details naming "a" or nothing pass and give post "a"; details naming "b" are
    // logged and give nothing.
    if (post.details.postId != key) {
        platform::systemLog(std::string(kClass) + "skipped post " + key + ": its details name " + post.details.postId);
        return std::nullopt;
    }
    return post;
}

// Ids a feed has announced; its deliveries run on a concurrent queue.
class AnnouncedPosts {
public:
    // insert reports true only for an id not yet in the set. Testing and recording are one step
    // under the lock, so two deliveries of the same post at once still give a single true.
    bool firstTime(const std::string& postId) {
        const std::lock_guard lock(mutex_);
        return ids_.insert(postId).second;
    }

private:
    platform::RankedMutex mutex_{platform::lock_rank::kLeaf, "MyTD_Posts_NetworkManager.announced"};
    std::unordered_set<std::string> ids_;
};

}  // namespace

DatabaseReference MyTD_Posts_NetworkManager::getPosts() const {
    return MyTD_CloudPath::environmentRoot().child("posts");
}

// The plain posts reference is wrapped as a success so that keyed can add the id's check; a
// refused id comes back as the Result's error, and the three paths below build on that same
// Result.
Reference MyTD_Posts_NetworkManager::getPost(const std::string& postId) const {
    return MyTD_CloudPath::keyed(Reference::success(getPosts()), postId);
}

Reference MyTD_Posts_NetworkManager::getPostDetailsPath(const std::string& postId) const {
    return MyTD_CloudPath::below(getPost(postId), "details");
}

Reference MyTD_Posts_NetworkManager::getPostMainPath(const std::string& postId) const {
    return MyTD_CloudPath::below(getPost(postId), "main");
}

Reference MyTD_Posts_NetworkManager::getPostCountersPath(const std::string& postId) const {
    return MyTD_CloudPath::below(getPost(postId), "counters");
}

std::string MyTD_Posts_NetworkManager::createPostID() const {
    return getPosts().childByAutoId().key().value_or("");
}

// The key is generated below the post's own main/medias node. A refused post id gives "" without a
// log line, so the caller has to test for it.
std::string MyTD_Posts_NetworkManager::createPostMediaID(const std::string& postId) const {
    const Reference medias = MyTD_CloudPath::below(getPostMainPath(postId), "medias");
    if (!medias.ok()) return "";
    return medias.value->childByAutoId().key().value_or("");
}

// Listeners ---------------------------------------------------------------------------------------------------

bool MyTD_Posts_NetworkManager::listenOnce(const DatabaseReference& ref, const platform::cloud::DatabaseQuery& query,
                                           DatabaseEventType eventType, std::string_view handlerType,
                                           const char* label, MyTD_CloudListener::Delivery deliver) {
    // Test, attach and record happen under one hold of the lock. Otherwise two threads could both
    // find no handler and attach twice, and each change would be handled twice.
    const std::lock_guard lock(_synchObject);
    // The query is not part of this test: a second call with the same address and handler type but
    // another query attaches nothing and answers false.
    if (getHandlerForPath(ref.url(), handlerType)) return false;
    const auto handle = MyTD_CloudListener::observeInBackground(
        query, eventType, kClass + std::string(label) + ":response",
        kClass + std::string(label) + " " + ref.url() + " with error: ", std::move(deliver));
    // Recorded under ref and not under the query, so that the test above finds it again by the
    // same address.
    addHandler(handle, ref, handlerType);
    return true;
}

void MyTD_Posts_NetworkManager::initializePosts() {
    log("initializePosts");
    const DatabaseReference posts = getPosts();
    // A quick way out that spares the table reads below. It does not decide alone: listenOnce
    // tests again under the lock, so two calls racing past this line still attach one feed.
    if (getHandlerForPath(posts.url(), MyTD_HANDLER_TYPE_ADDED)) return;
    // Fixed now: from the newest stored creation time of another member's post, that millisecond included
    // (another post may have been created in it); the posts stored in it come again and are passed over,
    // once each. With nothing stored, every post created at 1 or later. The member's own posts newer than
    // that come again, each bringing the cloud's time over the one its own write's echo left.
    const std::string userId = MyTandivo::dataManager().getUserLoggedId().value_or("");
    // With 5000 as the newest stored time, the feed starts at 5000 itself; ids already stored with
    // 5000 are passed over, and an unknown post created in that same millisecond is still taken
    // in.
    const int64_t start = MyTD_StartBoundary::startAt(postsTable().getPostMaxTimestampCreation(userId));
    // Held by shared_ptr, like the announced ids below, because the delivery outlives this call
    // and copies of it must share one state.
    auto storedAtStart = std::make_shared<MyTD_StartBoundary>(postsTable().getPostIdsWithTimestampCreation(userId, start));
    // The posts this feed announced: one that leaves its window and comes back (or is sent again) merges
    // into its row silently. A new feed (the next log-in) starts afresh.
    auto announced = std::make_shared<AnnouncedPosts>();
    // The query limits what is delivered, while the plain posts reference is what the handler is
    // recorded under.
    listenOnce(posts, posts.orderByChild("details/timestamp_creation").startAt(start), DatabaseEventType::ChildAdded,
               MyTD_HANDLER_TYPE_ADDED, "initializePosts",
               [storedAtStart, announced](const std::string& key, const nlohmann::json& value) {
                   // Tested before the value is parsed, so a passed-over post is neither saved nor
                   // announced.
                   if (storedAtStart->passOver(key)) return;
                   const auto post = postAt(key, value);
                   if (!post) return;
                   // Saved on every delivery that gets here, repeats included; only the event
                   // below is limited to the first one.
                   postsManager().savePost(*post);
                   if (announced->firstTime(key)) postEvent(MyTD_EVENT_POST_ADDED, key);
               });
}

// An id that is no key is logged by each of the three calls and attaches nothing.
void MyTD_Posts_NetworkManager::synchPost(const std::string& postId) {
    log("synchPost");
    // Each listener is tested for and attached under _synchObject on its own, so the counters' first read
    // starts with no lock held.
    synchPostDetails(postId);
    synchPostMain(postId);
    synchPostCounters(postId);
}

// A Value listener brings the whole details node, first as it stands and then after each change.
// Null deliveries are not handed on, so removing the node leaves the stored details as they are
// and posts no event.
void MyTD_Posts_NetworkManager::synchPostDetails(const std::string& postId) {
    const Reference ref = getPostDetailsPath(postId);
    if (!ref.ok()) return logFailure("synchPostDetails", *ref.error);
    listenOnce(*ref.value, *ref.value, DatabaseEventType::Value, MyTD_HANDLER_TYPE_UPDATE, "synchPostDetails",
               [postId](const std::string&, const nlohmann::json& value) {
                   MyTD_Post_Details details;
                   details.setFromDictionary(value);
                   // Stored in the row of the post listened to, whatever id the details carry.
                   details.postId = postId;
                   postsManager().savePostDetails(details);
                   postEvent(MyTD_EVENT_POST_UPDATED_DETAILS, postId);
               });
}

void MyTD_Posts_NetworkManager::synchPostMain(const std::string& postId) {
    const Reference ref = getPostMainPath(postId);
    if (!ref.ok()) return logFailure("synchPostMain", *ref.error);
    listenOnce(*ref.value, *ref.value, DatabaseEventType::Value, MyTD_HANDLER_TYPE_UPDATE, "synchPostMain",
               [postId](const std::string&, const nlohmann::json& value) {
                   MyTD_Post_Main main;
                   main.setFromDictionary(value);
                   // The id travels beside the record, captured by value, because the main content
                   // is stored by post id and the delivery runs after this method has returned.
                   postsManager().savePostMain(main, postId);
                   postEvent(MyTD_EVENT_POST_UPDATED_MAIN, postId);
               });
}

void MyTD_Posts_NetworkManager::synchPostCounters(const std::string& postId) {
    const Reference ref = getPostCountersPath(postId);
    if (!ref.ok()) return logFailure("synchPostCounters", *ref.error);
    // ChildChanged delivers one counter at a time, with the counter's name as key. The delivery
    // keeps a bare this for mergeCounter, so the listener must be detached before this manager is
    // destroyed.
    const bool attached = listenOnce(*ref.value, *ref.value, DatabaseEventType::ChildChanged, MyTD_HANDLER_TYPE_UPDATE,
                                     "synchPostCounters", [this, postId](const std::string& key, const nlohmann::json& value) {
                                         mergeCounter(postId, key, value);
                                     });
    // Without this return, every further synchPostCounters call would read the node again.
    // Attaching comes before the read, so a change made after the read's snapshot still reaches
    // the listener.
    if (!attached) return;
    // The starting values, once per attached listener: the listener itself reports changes only.
    MyTandivo::networkManager().readValueOnce(
        *ref.value, kClass + std::string("synchPostCounters:read ") + postId,
        [postId](const std::optional<DataSnapshot>& snapshot, const std::optional<platform::Error>& error) {
            log("synchPostCounters:read:response");
            // The error is tested first because the snapshot is dereferenced only when there is
            // none. A post without a counters node stores nothing and posts nothing.
            if (error || !snapshot->exists()) return;
            MyTD_Post_Counters counters;
            counters.setFromDictionary(snapshot->value());
            postsManager().savePostCounters(counters, postId);
            postEvent(MyTD_EVENT_POST_UPDATED_COUNTERS, postId);
        });
}

void MyTD_Posts_NetworkManager::mergeCounter(const std::string& postId, const std::string& key,
                                             const nlohmann::json& value) {
    {
        // Covers reading, merging and storing together. If two counters both stand at 1 and change
        // to 2 at once, two unlocked merges could each read 1 and 1, and the later store would put
        // one of them back to 1.
        const std::lock_guard lock(_postCounterSynch);
        // Straight on the table: no other manager is called under this lock. A post not stored yet starts
        // from reset counters.
        MyTD_Post_Counters counters;
        if (auto stored = postsTable().getPostById(postId)) counters = stored->counters;
        counters.setSingleCounter(key, value);
        // The whole set is written back, not just the changed counter, so it has to start from the
        // stored row.
        postsTable().insertUpdatePostCounters(counters, postId);
    }
    postEvent(MyTD_EVENT_POST_UPDATED_COUNTERS, postId);
}

// Reads -------------------------------------------------------------------------------------------------------

void MyTD_Posts_NetworkManager::checkPost(const std::string& postId, PostCompletion completion) {
    log("checkPost");
    // Wraps the completion so that each path below can answer without testing for an empty one.
    const auto answer = [completion](const std::optional<MyTD_Post>& post, const std::optional<platform::Error>& error) {
        if (completion) completion(post, error);
    };
    const Reference ref = getPost(postId);
    if (!ref.ok()) {
        logFailure("checkPost", *ref.error);
        // Queued instead of called here, so that a refused id is answered on the same queue as a
        // finished read and not from inside this call.
        MyTD_CloudListener::deliveryQueue().async([answer, error = *ref.error] { answer(std::nullopt, error); });
        return;
    }
    MyTandivo::networkManager().readValueOnce(
        *ref.value, kClass + std::string("checkPost ") + postId,
        [postId, answer](const std::optional<DataSnapshot>& snapshot, const std::optional<platform::Error>& error) {
            log("checkPost:response");
            if (error) return answer(std::nullopt, error);
            // A node that does not exist and one that names another post both end as no post, and
            // so share the generic error below.
            const auto post = snapshot->exists() ? postAt(postId, snapshot->value()) : std::nullopt;
            if (!post) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            // Answers with what savePost returns, not with the record just read. No event is
            // posted for this read.
            answer(postsManager().savePost(*post), std::nullopt);
        });
}

// Writes ------------------------------------------------------------------------------------------------------

void MyTD_Posts_NetworkManager::write(const DatabaseReference& ref, nlohmann::json values, const MyTD_Post& post,
                                      PostCompletion completion) {
    // An update replaces only the paths named in values; their siblings in the cloud stay.
    MyTandivo::networkManager().updateChildValuesOnRef(
        ref, std::move(values),
        [post, completion = std::move(completion)](const std::optional<platform::Error>& error, const DatabaseReference&) {
            if (!completion) return;
            if (error) return completion(std::nullopt, error);
            completion(post, std::nullopt);
        });
}

platform::Result<nlohmann::json> MyTD_Posts_NetworkManager::getPostCreationValues(MyTD_Post& post) {
    // The id must be set before the path and the dictionary are built, so that both carry the same
    // one.
    if (MyTD_Utils::isStringEmptyOrNull(post.details.postId)) post.details.postId = createPostID();
    return MyTD_CloudPath::valuesFromEnvironmentRoot(getPost(post.details.postId),
                                                     post.getDictionary(DATA_FOR_SERVER_CREATION));
}

void MyTD_Posts_NetworkManager::createPost(MyTD_Post& post, PostCompletion completion) {
    log("createPost");
    // May give the post its id, so it has to run before the post is handed to write; the
    // completion's post then carries that id too.
    auto values = getPostCreationValues(post);
    if (!values.ok()) {
        logFailure("createPost", *values.error);
        // Answered on the calling thread before createPost returns, unlike checkPost's refused id.
        if (completion) completion(std::nullopt, values.error);
        return;
    }
    // Written at the environment root because the keys in values are paths that start there.
    write(MyTD_CloudPath::environmentRoot(), std::move(*values.value), post, std::move(completion));
}

void MyTD_Posts_NetworkManager::modifyPost(const MyTD_Post& post, PostCompletion completion) {
    log("modifyPost");
    const Reference ref = getPost(post.details.postId);
    if (!ref.ok()) {
        logFailure("modifyPost", *ref.error);
        if (completion) completion(std::nullopt, ref.error);
        return;
    }
    // One update: details key by key (what the record leaves out stays), main replaced whole.
    nlohmann::json values = nlohmann::json::object();
    // Kept in a named local: items() only refers to the JSON object, and a temporary could be
    // destroyed before the loop runs.
    const nlohmann::json details = post.details.getDictionary(DATA_FOR_SERVER_UPDATE);
    for (const auto& [key, value] : details.items()) {
        // An entry k becomes the path "details/k". Sent as one "details" object, it would replace
        // the node and drop the keys the record leaves out.
        values["details/" + key] = value;
    }
    values["main"] = post.main.getDictionary(DATA_FOR_SERVER_UPDATE);
    // Written at the post's own node, so the keys begin with "details/" and "main" and not with
    // the posts path that createPost needs.
    write(*ref.value, std::move(values), post, std::move(completion));
}

void MyTD_Posts_NetworkManager::addLiveStreamingSecondsOnPost(const std::string& postId, double seconds,
                                                              std::function<void()> /*completion*/) {
    log("addLiveStreamingSecondsOnPost");
    const Reference ref = getPostCountersPath(postId);
    if (!ref.ok()) return logFailure("addLiveStreamingSecondsOnPost", *ref.error);
    // The seconds are passed on uncut and the fraction is dropped on adding: 12.7 adds 12, and two
    // calls with 0.6 add nothing.
    MyTandivo::networkManager().addWholeValueToCounter(ref.value->child("counter_streaming_seconds"), seconds);
}

}  // namespace tandivo
