#pragma once
// The posts table: one DB_Posts row per post and logged member, holding the post's three parts as JSON
// with its section, conversation and creation time as columns for the lookups. Turns rows into MyTD_Post
// records and back, merges whole posts or single parts into the stored row, and answers the lookups, the
// lists and the newest creation time. Held by the store owner (MyTandivo dbManager postsDBManager); any
// thread may call it. Each operation holds the store lock from its first fetch to its save, so a
// read-merge-write is one step for every other user of the store. It never reads the cloud and never
// posts events: callers do.
//
// Rows belong to the member logged in when they were stored: with nobody logged in nothing is read (none,
// an empty list or 0) and nothing is written (the insert-or-update operations still answer the merged
// record), and a member never reads another member's rows. Rows are never deleted; a post whose details
// say "DISABLED" is left out of the lists but still found by id.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/object.h"
#include "platform/store/predicate.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_PostsPage.h"
#include "users/MyTD_User_Private_Post.h"

namespace tandivo {

class MyTD_Posts_DBManager {
public:
    MyTD_Posts_DBManager() = default;
    MyTD_Posts_DBManager(const MyTD_Posts_DBManager&) = delete;
    MyTD_Posts_DBManager& operator=(const MyTD_Posts_DBManager&) = delete;

    // Lookups -------------------------------------------------------------------------------------------

    // The logged member's row of that post, or none.
    std::optional<platform::store::Object> getDBPostById(const std::string& postId);
    // The stored post, hidden or not, or none.
    std::optional<MyTD_Post> getPostById(const std::string& postId);
    // A new record whose parts come from the row's JSON columns; a column without text leaves its part
    // reset, and so does one that is no JSON (with a log line).
    MyTD_Post postFromDB(const platform::store::Object& row);
    // The logged member's shown posts (of one section), newest first; equal creation times by post id.
    std::vector<MyTD_Post> getAllPosts();
    std::vector<MyTD_Post> getAllPostsForSection(const std::string& sectionId);
    // The section's newest rows created before `before` (the newest of all without it), count of them and
    // the others of the oldest one's millisecond, so that a page never splits a millisecond: their shown
    // posts, newest first. A range of the section's index, however many posts it holds.
    MyTD_PostsPage getPostsForSectionPage(const std::string& sectionId, std::optional<int64_t> before, int count);
    // The section's shown posts created at since or later, newest first: a range of the section's index.
    std::vector<MyTD_Post> getPostsForSectionSince(const std::string& sectionId, int64_t since);
    // Those the member created, a range of the creator's index however many posts are stored (rows stored
    // before the creator was kept are given theirs first).
    std::vector<MyTD_Post> getAllPostsOfCreator(const std::string& creatorId);
    // The shown posts of those ids, each looked up by its id, newest first.
    std::vector<MyTD_Post> getShownPostsWithIds(const std::vector<std::string>& postIds);
    // The largest creation time over the rows of ownerId of posts others created, hidden posts included; 0
    // when it has none, and for anyone but the logged member.
    int64_t getPostMaxTimestampCreation(const std::string& ownerId);
    // The ids of the rows of ownerId created in that very millisecond, hidden posts included; none for
    // anyone but the logged member.
    std::vector<std::string> getPostIdsWithTimestampCreation(const std::string& ownerId, int64_t timestamp);

    // Badges -------------------------------------------------------------------------------------------
    // Each row keeps how the badges count it for its owner (hidden, no row of the owner's, not opened,
    // opened), written with the post and again with each save of the owner's row of it, so a badge reads
    // only the posts it counts: a range of the state's index, however many the section holds.

    // The section's shown posts the member has no row of.
    int64_t countPostsWithoutMemberRow(const std::string& sectionId);
    // The section's shown posts the member's row says not opened, created in [from, to), newest first.
    std::vector<MyTD_Post> getUnopenedPostsCreatedBetween(const std::string& sectionId, int64_t from, int64_t to);
    // The shown posts whose discussion is that conversation, newest first.
    std::vector<MyTD_Post> getShownPostsOfConversation(const std::string& conversationId);
    // The owner's row of the post was saved as row: the post's row, when stored, counts it so.
    void memberRowSaved(const std::string& ownerId, const MyTD_User_Private_Post& row);

    // Insert or update ----------------------------------------------------------------------------------
    // Each starts from the stored post, or a new one whose details carry the post id, merges, saves and
    // answers what it merged. The row written is always the one of the given id, and the details keep that
    // id (a details dictionary without "postId" included). An empty or "null" id stores nothing.

    // The record's DATA_FOR_DATABASE dictionary under its details' id: all three parts are replaced.
    MyTD_Post insertUpdatePost(const MyTD_Post& post);
    // Each part the dictionary names ("details", "counters", "main") is reset and refilled; the others
    // keep their stored content.
    MyTD_Post insertUpdatePost(const std::string& postId, const nlohmann::json& dictionary);
    // One part is reset and refilled: a counters dictionary without a counter sets it back to 0.
    MyTD_Post_Details insertUpdatePostDetails(const MyTD_Post_Details& details);
    MyTD_Post_Details insertUpdatePostDetails(const std::string& postId, const nlohmann::json& dictionary);
    MyTD_Post_Main insertUpdatePostMain(const MyTD_Post_Main& main, const std::string& postId);
    MyTD_Post_Main insertUpdatePostMain(const std::string& postId, const nlohmann::json& dictionary);
    MyTD_Post_Counters insertUpdatePostCounters(const MyTD_Post_Counters& counters, const std::string& postId);
    MyTD_Post_Counters insertUpdatePostCounters(const std::string& postId, const nlohmann::json& dictionary);

    // Writes the record into the logged member's row of its details' id (made when missing) and saves. A
    // record without identifier, or nobody logged in, stores nothing (log line only).
    void save(const MyTD_Post& post);
    // Writes the record's columns into row, its owner's row of the post, counted for the badges by memberRow
    // (the owner's own row of the post, when there is one); the key columns and the save are the caller's.
    // Under the store lock.
    static void writeColumns(platform::store::Object& row, const MyTD_Post& post,
                             const std::optional<MyTD_User_Private_Post>& memberRow);

private:
    // The stored post (or a new one), changed by change, saved under postId; answers the merged record.
    template <class Change>
    MyTD_Post update(const std::string& postId, Change&& change);
    // update that refills one part from the dictionary; answers that part.
    template <class Part>
    Part updatePart(const std::string& postId, Part MyTD_Post::*part, const nlohmann::json& dictionary);
    // The logged member's shown posts whose column holds value (all of them without a column), newest first.
    std::vector<MyTD_Post> listShown(const char* column, const std::string& value);
    // The logged member's rows of the section matching within, newest first, at most limit (0: all); none
    // with nobody logged in. Under the store lock.
    std::vector<platform::store::Object> sectionRows(const std::string& sectionId,
                                                     const std::optional<platform::store::Predicate>& within,
                                                     int64_t limit);
    // The owner's rows of that member state in the section, a range of the state's index; an older file's
    // rows of the section are given their state first. Under the store lock.
    platform::store::Predicate ofMemberState(const std::string& owner, int64_t state, const std::string& sectionId);
    // The shown posts of rows, newest first.
    std::vector<MyTD_Post> shownOf(const std::vector<platform::store::Object>& rows);
};

}  // namespace tandivo
