#include "posts/MyTD_Posts_DBManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBRecordMerge.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Posts_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Posts_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Posts_DBManager:save"};

constexpr MyTD_DBJsonColumnReader fillFrom{"MyTD_Posts_DBManager:postFromDB"};

Predicate ofOwner(const std::string& owner) { return Predicate::equal(DB_Posts::ownerId, owner); }

MyTD_DBKeyedRow::Key keyOf(const std::string& postId, const std::string& owner) {
    return {{DB_Posts::postId, postId}, {DB_Posts::ownerId, owner}};
}

// How the badges count the post for owner: from its details and the owner's row of it.
int64_t memberStateOf(const MyTD_Post& post, const std::optional<MyTD_User_Private_Post>& row) {
    if (!post.details.isStatusAvailable()) return DB_Posts::kMemberHidden;
    if (!row) return DB_Posts::kMemberNoRow;
    return row->isOpened() ? DB_Posts::kMemberOpened : DB_Posts::kMemberUnopened;
}

std::optional<MyTD_User_Private_Post> memberRowOf(const std::string& owner, const std::string& postId) {
    return MyTandivo::dbManager().usersPrivateDBManager()->getUserPrivatePostById(owner, postId);
}

// The id settles equal times, so lists never reshuffle.
std::vector<MyTD_Post> newestFirst(std::vector<MyTD_Post> posts) {
    std::sort(posts.begin(), posts.end(), [](const MyTD_Post& a, const MyTD_Post& b) {
        if (a.details.timestamp_creation != b.details.timestamp_creation) {
            return a.details.timestamp_creation > b.details.timestamp_creation;
        }
        return a.details.postId < b.details.postId;
    });
    return posts;
}

}  // namespace

// Lookups -----------------------------------------------------------------------------------------------

std::optional<Object> MyTD_Posts_DBManager::getDBPostById(const std::string& postId) {
    log("getDBPostById");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner(
        [&](const std::string& owner) { return MyTD_DBKeyedRow::find(DB_Posts::kEntityName, keyOf(postId, owner)); });
}

std::optional<MyTD_Post> MyTD_Posts_DBManager::getPostById(const std::string& postId) {
    log("getPostById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBPostById(postId);
    if (!row) return std::nullopt;
    return postFromDB(*row);
}

MyTD_Post MyTD_Posts_DBManager::postFromDB(const Object& row) {
    log("postFromDB");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Post post;
    fillFrom(row, DB_Posts::json_details, post.details);
    fillFrom(row, DB_Posts::json_counters, post.counters);
    fillFrom(row, DB_Posts::json_main, post.main);
    return post;
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getAllPosts() {
    log("getAllPosts");
    return listShown(nullptr, "");
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getAllPostsForSection(const std::string& sectionId) {
    log("getAllPostsForSection");
    return listShown(DB_Posts::sectionId, sectionId);
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getAllPostsOfCreator(const std::string& creatorId) {
    log("getAllPostsOfCreator");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    db.withLoggedOwner([&](const std::string& owner) {
        MyTD_DBFillAddedColumn(DB_Posts::kEntityName, ofOwner(owner), DB_Posts::creatorId, put,
                               [this](const Object& row) { return postFromDB(row).details.creatorId; },
                               DB_Posts::timestamp_creation);
    });
    return listShown(DB_Posts::creatorId, creatorId);
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::listShown(const char* column, const std::string& value) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        Predicate predicate = ofOwner(owner);
        if (column) predicate = predicate && Predicate::equal(column, value);
        // Newest first, as the index of the owner (and section or creator) holds them: the list is a range of it.
        const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Posts::kEntityName, predicate, 0,
                                                                           DB_Posts::timestamp_creation, false);
        return shownOf(rows.value_or(std::vector<Object>{}));
    });
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::shownOf(const std::vector<Object>& rows) {
    std::vector<MyTD_Post> shown;
    for (const Object& row : rows) {
        MyTD_Post post = postFromDB(row);
        if (post.details.isStatusAvailable()) shown.push_back(std::move(post));
    }
    return newestFirst(std::move(shown));
}

std::vector<Object> MyTD_Posts_DBManager::sectionRows(const std::string& sectionId,
                                                      const std::optional<Predicate>& within, int64_t limit) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    return db.withLoggedOwner([&](const std::string& owner) {
        Predicate predicate = ofOwner(owner) && Predicate::equal(DB_Posts::sectionId, sectionId);
        if (within) predicate = predicate && *within;
        return MyTandivo::coreDataManager()
            .fetchEntitiesOfType(DB_Posts::kEntityName, predicate, limit, DB_Posts::timestamp_creation, false)
            .value_or(std::vector<Object>{});
    });
}

Predicate MyTD_Posts_DBManager::ofMemberState(const std::string& owner, int64_t state, const std::string& sectionId) {
    const Predicate ofSection = ofOwner(owner) && Predicate::equal(DB_Posts::sectionId, sectionId);
    MyTD_DBFillAddedColumn(DB_Posts::kEntityName, ofSection, DB_Posts::member_state, put,
                           [&](const Object& row) {
                               const MyTD_Post post = postFromDB(row);
                               return memberStateOf(post, memberRowOf(owner, post.details.postId));
                           },
                           DB_Posts::timestamp_creation);
    return ofSection && Predicate::equal(DB_Posts::member_state, state);
}

int64_t MyTD_Posts_DBManager::countPostsWithoutMemberRow(const std::string& sectionId) {
    log("countPostsWithoutMemberRow");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        return MyTandivo::coreDataManager()
            .countEntitiesOfType(DB_Posts::kEntityName, ofMemberState(owner, DB_Posts::kMemberNoRow, sectionId))
            .value_or(0);
    });
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getUnopenedPostsCreatedBetween(const std::string& sectionId, int64_t from,
                                                                            int64_t to) {
    log("getUnopenedPostsCreatedBetween");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return shownOf(db.withLoggedOwner([&](const std::string& owner) {
        const Predicate within = ofMemberState(owner, DB_Posts::kMemberUnopened, sectionId) &&
                                 Predicate::greaterOrEqual(DB_Posts::timestamp_creation, from) &&
                                 Predicate::less(DB_Posts::timestamp_creation, to);
        return MyTandivo::coreDataManager()
            .fetchEntitiesOfType(DB_Posts::kEntityName, within, 0, DB_Posts::timestamp_creation, false)
            .value_or(std::vector<Object>{});
    }));
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getShownPostsOfConversation(const std::string& conversationId) {
    log("getShownPostsOfConversation");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return shownOf(db.withLoggedOwner([&](const std::string& owner) {
        return MyTandivo::coreDataManager()
            .fetchEntitiesOfType(DB_Posts::kEntityName,
                                 ofOwner(owner) && Predicate::equal(DB_Posts::conversationId, conversationId))
            .value_or(std::vector<Object>{});
    }));
}

void MyTD_Posts_DBManager::memberRowSaved(const std::string& ownerId, const MyTD_User_Private_Post& row) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    auto stored = MyTD_DBKeyedRow::find(DB_Posts::kEntityName, keyOf(row.postId, ownerId));
    if (!stored) return;
    put(*stored, DB_Posts::member_state, memberStateOf(postFromDB(*stored), row));
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

MyTD_PostsPage MyTD_Posts_DBManager::getPostsForSectionPage(const std::string& sectionId, std::optional<int64_t> before,
                                                            int count) {
    log("getPostsForSectionPage");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto timeOf = [](const Object& row) { return row.integer(DB_Posts::timestamp_creation).value_or(0); };
    std::optional<Predicate> within;
    if (before) within = Predicate::less(DB_Posts::timestamp_creation, *before);
    std::vector<Object> rows = sectionRows(sectionId, within, std::max(count, 1));
    MyTD_PostsPage page;
    if (rows.empty()) return page;
    page.more = rows.size() >= static_cast<size_t>(std::max(count, 1));
    const int64_t oldest = timeOf(rows.back());
    page.oldestTime = oldest;
    // The limit may have cut the oldest millisecond: it is read whole instead.
    std::erase_if(rows, [&](const Object& row) { return timeOf(row) == oldest; });
    const auto lastMillisecond = sectionRows(sectionId, Predicate::equal(DB_Posts::timestamp_creation, oldest), 0);
    rows.insert(rows.end(), lastMillisecond.begin(), lastMillisecond.end());
    page.posts = shownOf(rows);
    return page;
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getPostsForSectionSince(const std::string& sectionId, int64_t since) {
    log("getPostsForSectionSince");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    return shownOf(sectionRows(sectionId, Predicate::greaterOrEqual(DB_Posts::timestamp_creation, since), 0));
}

std::vector<MyTD_Post> MyTD_Posts_DBManager::getShownPostsWithIds(const std::vector<std::string>& postIds) {
    log("getShownPostsWithIds");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    std::vector<MyTD_Post> shown;
    for (const std::string& postId : postIds) {
        auto post = getPostById(postId);
        if (post && post->details.isStatusAvailable()) shown.push_back(std::move(*post));
    }
    return newestFirst(std::move(shown));
}

int64_t MyTD_Posts_DBManager::getPostMaxTimestampCreation(const std::string& ownerId) {
    log("getPostMaxTimestampCreation");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) -> int64_t {
        if (owner != ownerId) return 0;
        // The member's own posts are left out: their stored time may be this phone's estimate of the
        // cloud's, ahead of it, where the echo of their own write put it.
        const auto newest = MyTandivo::coreDataManager().fetchMaxValueOfType(
            DB_Posts::kEntityName, DB_Posts::timestamp_creation,
            ofOwner(owner) && Predicate::notEqual(DB_Posts::creatorId, owner));
        return newest ? newest->integer(DB_Posts::timestamp_creation).value_or(0) : 0;
    });
}

std::vector<std::string> MyTD_Posts_DBManager::getPostIdsWithTimestampCreation(const std::string& ownerId,
                                                                               int64_t timestamp) {
    log("getPostIdsWithTimestampCreation");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        if (owner != ownerId) return std::vector<std::string>{};
        return MyTD_DBColumnTexts(DB_Posts::kEntityName,
                                  ofOwner(owner) && Predicate::equal(DB_Posts::timestamp_creation, timestamp),
                                  DB_Posts::postId);
    });
}

// Insert or update --------------------------------------------------------------------------------------

template <class Change>
MyTD_Post MyTD_Posts_DBManager::update(const std::string& postId, Change&& change) {
    return MyTD_DBRecordMerge::run<MyTD_Post>(
        kClass, postId, [this](const std::string& id) { return getPostById(id); },
        [](MyTD_Post& post) -> std::string& { return post.details.postId; }, [this](const MyTD_Post& post) { save(post); },
        std::forward<Change>(change));
}

template <class Part>
Part MyTD_Posts_DBManager::updatePart(const std::string& postId, Part MyTD_Post::*part,
                                      const nlohmann::json& dictionary) {
    const MyTD_Post stored =
        update(postId, [&](MyTD_Post& post) { (post.*part).setFromDictionary(dictionary); });
    return stored.*part;
}

MyTD_Post MyTD_Posts_DBManager::insertUpdatePost(const MyTD_Post& post) {
    log("insertUpdatePost");
    return insertUpdatePost(post.details.postId, post.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Post MyTD_Posts_DBManager::insertUpdatePost(const std::string& postId, const nlohmann::json& dictionary) {
    log("insertUpdatePost:withDictionary");
    return update(postId, [&](MyTD_Post& post) { post.setFromDictionary(dictionary); });
}

MyTD_Post_Details MyTD_Posts_DBManager::insertUpdatePostDetails(const MyTD_Post_Details& details) {
    log("insertUpdatePostDetails");
    return insertUpdatePostDetails(details.postId, details.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Post_Details MyTD_Posts_DBManager::insertUpdatePostDetails(const std::string& postId,
                                                                const nlohmann::json& dictionary) {
    log("insertUpdatePostDetails:withDictionary");
    return updatePart(postId, &MyTD_Post::details, dictionary);
}

MyTD_Post_Main MyTD_Posts_DBManager::insertUpdatePostMain(const MyTD_Post_Main& main, const std::string& postId) {
    log("insertUpdatePostMain:withPost");
    return insertUpdatePostMain(postId, main.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Post_Main MyTD_Posts_DBManager::insertUpdatePostMain(const std::string& postId, const nlohmann::json& dictionary) {
    log("insertUpdatePostMain:withDictionary");
    return updatePart(postId, &MyTD_Post::main, dictionary);
}

MyTD_Post_Counters MyTD_Posts_DBManager::insertUpdatePostCounters(const MyTD_Post_Counters& counters,
                                                                  const std::string& postId) {
    log("insertUpdatePostCounters:withPost");
    return insertUpdatePostCounters(postId, counters.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Post_Counters MyTD_Posts_DBManager::insertUpdatePostCounters(const std::string& postId,
                                                                  const nlohmann::json& dictionary) {
    log("insertUpdatePostCounters:withDictionary");
    return updatePart(postId, &MyTD_Post::counters, dictionary);
}

void MyTD_Posts_DBManager::save(const MyTD_Post& post) {
    log("save");
    const std::string& postId = post.details.postId;
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    const auto owner = MyTD_DBSaveOwner(kClass, postId, "a post");
    if (!owner) return;
    auto row = MyTD_DBKeyedRow::findOrCreate(DB_Posts::kEntityName, keyOf(postId, *owner), put);
    if (!row) return;
    writeColumns(*row, post, memberRowOf(*owner, postId));
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

void MyTD_Posts_DBManager::writeColumns(Object& row, const MyTD_Post& post,
                                        const std::optional<MyTD_User_Private_Post>& memberRow) {
    // The lookup columns only ever take a value: a details part without one keeps the row findable.
    if (!post.details.conversationId.empty()) put(row, DB_Posts::conversationId, post.details.conversationId);
    if (!post.details.sectionId.empty()) put(row, DB_Posts::sectionId, post.details.sectionId);
    put(row, DB_Posts::json_main, post.main.getJson(DATA_FOR_DATABASE));
    put(row, DB_Posts::json_counters, post.counters.getJson(DATA_FOR_DATABASE));
    put(row, DB_Posts::json_details, post.details.getJson(DATA_FOR_DATABASE));
    put(row, DB_Posts::timestamp_creation, post.details.timestamp_creation);
    put(row, DB_Posts::creatorId, post.details.creatorId);
    put(row, DB_Posts::member_state, memberStateOf(post, memberRow));
}

}  // namespace tandivo
