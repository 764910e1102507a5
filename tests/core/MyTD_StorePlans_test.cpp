// Every statement the application's object store prepares while its tables are read and written, planned
// by SQLite against the store's own file: none walks or sorts a table that grows with the member's
// history, but those named here with why. The plans are printed, so a reader sees how each statement
// reaches its rows.
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_CoreDataManager.h"
#include "platform/foundation/log.h"
#include "platform/store/statement_plans.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/application_store_tables.h"
#include "tests/support/plan_check.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {
namespace {

// Runs the data layer's table methods once or more with small sample values, records the plans of
// the statements they cause, and judges those plans by the rules held here. The rules have three
// parts: tables that grow, tables that stay bounded, and full SQL texts excused with a reason. The
// fixture's recorder collects from before sign-in, the test body drives the tables, and the
// collected plans are then printed and checked. What the methods return is ignored, since the way
// to the rows is the subject here. An added column changes a statement's text, so its excused
// entry must change with it.
const test::PlanRules kRules{
    test::kApplicationGrowingTables,
    [] {
        // The shared list is copied before it is extended, so the schema entry applies to this
        // test alone. It is needed because recording already runs while the store opens, which
        // puts the schema reads among the plans.
        auto bounded = test::kApplicationBoundedTables;
        bounded.emplace("sqlite_master", "the schema, read when the store opens");
        return bounded;
    }(),
    // Lists read whole, their rows sorted back into the order they were stored: the sort holds what the
    // statement answers and nothing more.
    {{"SELECT rowid, \"conversationId\", \"ownerId\", \"conversation_type\", \"json_details\", \"json_counters\", "
      "\"json_users\", \"json_last_message\", \"pair_members\" FROM \"DB_Conversations\" WHERE \"ownerId\" IS ? "
      "ORDER BY rowid ASC",
      "every conversation of the member, for the conversations list"},
     {"SELECT rowid, \"conversationId\", \"ownerId\", \"conversation_type\", \"json_details\", \"json_counters\", "
      "\"json_users\", \"json_last_message\", \"pair_members\" FROM \"DB_Conversations\" WHERE (\"ownerId\" IS ? AND "
      "\"conversation_type\" IS ?) ORDER BY rowid ASC",
      "every conversation of the member of one type, for the conversations list"},
     {"SELECT rowid, \"userId\", \"conversationId\", \"timestamp_update\", \"json_details\" FROM "
      "\"DB_Users_Private_Conversations\" WHERE \"userId\" IS ? ORDER BY rowid ASC",
      "the member's row of every conversation, read whole with the member's record"},
     {"SELECT rowid, \"userId\", \"postId\", \"timestamp_update\", \"json_details\", \"status\" FROM "
      "\"DB_Users_Private_Posts\" WHERE \"userId\" IS ? ORDER BY rowid ASC",
      "the member's row of every post, read whole with the member's record"}}};

// GoogleTest builds the fixture, calls SetUp and only then runs the test body. A recorder declared
// inside the body would therefore miss whatever sign-in prepares.
class MyTD_StorePlansTest : public test::DataLayerTest {
protected:
    // Before SetUp: the store's first statements are prepared when the member signs in.
    platform::store::StatementPlans record_;
    platform::LogCapture quiet_;
};

// Only statements that actually run are judged, so a new query method needs a call here, and one
// call for each form its SQL can take.
TEST_F(MyTD_StorePlansTest, NoStatementWalksATableThatGrowsWithHistory) {
    auto& db = MyTandivo::dbManager();
    auto& messages = *db.messagesDBManager();
    auto& conversations = *db.conversationsDBManager();
    auto& invitations = *db.invitationsDBManager();
    auto& posts = *db.postsDBManager();
    auto& sections = *db.sectionsDBManager();
    auto& publicRows = *db.usersPublicDBManager();
    auto& privateRows = *db.usersPrivateDBManager();
    auto& constants = *db.constantsDBManager();
    // An empty object is enough for most inserts: the row's id and the statement matter, not the
    // content.
    const nlohmann::json none = nlohmann::json::object();

    // The message belongs to conversation "c" at time 5000, the same values the message queries
    // below ask for.
    messages.insertUpdateMessage("m1", {{"details", {{"conversationId", "c"}, {"timestamp_creation", 5000}}}});
    messages.insertUpdateMessageWithNewStatus("m1", "READ");
    messages.getMessageById("m1");
    messages.getMessageMaxTimestampForConversation("c");
    messages.getDeliveredMessageMinTimestampForConversation("c");
    messages.getDeliveredMessageMaxTimestampForConversation("c");
    messages.getDeliveredMessageIdsForConversation("c", 5000);
    messages.getFirstUnreadMessageForConversation("c");
    // The paging calls differ in the limit (a number or all) and in whether already shown ids such
    // as "a" are left out, because each choice can alter the SQL.
    messages.getNextMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(50), {"a"});
    messages.getNextMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::all());
    messages.getPreviousMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(25), {"a"});
    messages.getPreviousMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(25));
    messages.getMessagesForConversation("c", MyTD_MessagesPageLimit::atMost(10));
    messages.getMessagesForConversation("c", "TEXT");
    messages.getUnreadMessagesNum("c", 0);
    // These two totals take different ranges of one index: the public one fixes the conversation
    // type, while the private one covers two kinds and scans a range of types.
    messages.getUnreadMessagesNumPublic();
    messages.getUnreadMessagesNumPrivate();

    conversations.insertUpdateConversation("c", none);
    conversations.getConversationById("c");
    conversations.getAllConversationsOfType("1_V_1");
    conversations.getAllConversations();
    conversations.getOneToOneConversationsOfPair(userId_, "bob");

    invitations.insertUpdateInvitation("i", none);
    invitations.getInvitationById("i");
    invitations.getInvitationMaxTimestamp(userId_);
    invitations.getInvitationIdsWithTimestamp(userId_, 5000);
    invitations.getPendingInvitations();

    posts.insertUpdatePost("p", none);
    posts.getPostById("p");
    posts.getAllPosts();
    posts.getAllPostsForSection("s1");
    // The optional time is passed once empty and once as 5000, so the page is planned both without
    // and with a time bound.
    posts.getPostsForSectionPage("s1", std::nullopt, 20);
    posts.getPostsForSectionPage("s1", 5000, 20);
    posts.getPostsForSectionSince("s1", 5000);
    posts.getAllPostsOfCreator(userId_);
    posts.getShownPostsWithIds({"p"});
    posts.getPostMaxTimestampCreation(userId_);
    posts.getPostIdsWithTimestampCreation(userId_, 5000);
    posts.countPostsWithoutMemberRow("s1");
    posts.getUnopenedPostsCreatedBetween("s1", 1000, 5000);
    posts.getShownPostsOfConversation("c");

    sections.insertUpdateSection("s1", none);
    sections.getSectionById("s1");
    // Each of these calls runs two statements: a search by type for rows stored before the list
    // columns existed, then the list itself. The second call adds the specialization to the list's
    // search.
    sections.getAllSectionsOfType("NORMAL");
    sections.getAllSectionsOfType("SPONSOR", "ALL");

    publicRows.insertUpdateUserPublic("u", none);
    publicRows.getUserPublicById("u");
    publicRows.getUserSearchWithKeyword("ana");
    publicRows.getAllUsersOnDBExceptMyUser();
    publicRows.getAllUsersWithStatus("ACTIVE");

    privateRows.insertUpdateUserPrivate(userId_, none);
    // The outer key is the id of the conversation or post and the inner object its values; the
    // single-row reads below ask for the same "c" and "p".
    privateRows.insertUpdateUserPrivateConversations(userId_, {{"c", {{"timestamp_update", 5000}}}});
    privateRows.insertUpdateUserPrivatePosts(userId_, {{"p", {{"timestamp_update", 5000}}}});
    privateRows.getUserPrivateById(userId_);
    privateRows.getUserPrivateConversationsById(userId_);
    privateRows.getUserPrivateConversationById(userId_, "c");
    privateRows.getUserPrivatePostsById(userId_);
    privateRows.getUserPrivatePostById(userId_, "p");
    privateRows.getUserPrivatePostIdsWithStatus(userId_, "FAVORITE");
    privateRows.getUserPrivateConversationMaxTimestamp(userId_);
    privateRows.getUserPrivatePostMaxTimestamp(userId_);

    constants.insertUpdateConstant("k", none);
    constants.getConstantsById("k");
    mediaTable().refreshImageAddresses("md", "https://example.com/i.png", "https://example.com/t.png", 5000);
    mediaTable().getMediaById("md");
    // Saving and draining must stay ahead of reading the plans, otherwise statements run by the
    // save or by queued work would be left out of the check.
    MyTandivo::coreDataManager().saveForced();
    world_.drain();

    const auto plans = record_.plans();
    std::cout << test::describePlans(plans);
    // An empty result means that no plan broke the rules. On failure the message prints the whole
    // collection of faults, so several statements can be corrected from one run.
    const auto faults = test::planFaults(plans, kRules);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace tandivo
