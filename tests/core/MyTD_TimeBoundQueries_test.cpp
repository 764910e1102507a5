// The store's queries bounded by a time, as the tables run them, against SQLite's plan for them: each
// reaches its rows through an index whose columns end with the time, so the bound (or the order) is a
// range of the index and none walks the rows of the member or of the conversation.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "core/MyTD_CoreDataManager.h"
#include "platform/foundation/log.h"
#include "platform/store/context.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "tests/core/data_layer_fixture.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo {
namespace {

class MyTD_TimeBoundQueriesTest : public test::DataLayerTest {
protected:
    // The plans of the statements query ran, one after another.
    std::vector<std::string> plansOf(const std::function<void()>& query) {
        std::vector<std::string> steps;
        for (const auto& plan : statementsOf(query)) steps.insert(steps.end(), plan.steps.begin(), plan.steps.end());
        return steps;
    }
    std::vector<platform::store::QueryPlan> statementsOf(const std::function<void()>& query) {
        platform::store::Context& store = MyTandivo::coreDataManager().managedObjectContext();
        store.recordQueryPlans(true);
        query();
        auto plans = store.takeQueryPlans();
        store.recordQueryPlans(false);
        return plans;
    }

    platform::LogCapture quiet_;
};

// Each query's first step finds its rows through the index; the only other step a query may take sorts
// the rows of one millisecond by their insertion (the tie-break of every sort).
TEST_F(MyTD_TimeBoundQueriesTest, EveryTimeBoundIsARangeOfAnIndex) {
    auto& messages = *MyTandivo::dbManager().messagesDBManager();
    auto& posts = *MyTandivo::dbManager().postsDBManager();
    auto& invitations = *MyTandivo::dbManager().invitationsDBManager();
    auto& privateRows = *MyTandivo::dbManager().usersPrivateDBManager();
    const std::string byConversationTime =
        "SEARCH DB_Messages USING INDEX index:DB_Messages(ownerId,conversationId,timestamp_creation) "
        "(ownerId=? AND conversationId=? AND ";
    struct Case {
        const char* query;
        std::function<void()> run;
        std::string search;
    };
    const std::vector<Case> cases = {
        {"newer page, shown ids left out", [&] { messages.getNextMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(50), {"a", "b"}); },
         byConversationTime + "timestamp_creation>?)"},
        {"newer page, all of them", [&] { messages.getNextMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::all()); },
         byConversationTime + "timestamp_creation>?)"},
        {"older page, shown ids left out", [&] { messages.getPreviousMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(25), {"a"}); },
         byConversationTime + "timestamp_creation>? AND timestamp_creation<?)"},
        {"older page", [&] { messages.getPreviousMessagesForConversation("c", 5000, MyTD_MessagesPageLimit::atMost(25)); },
         byConversationTime + "timestamp_creation>? AND timestamp_creation<?)"},
        {"newest message time", [&] { messages.getMessageMaxTimestampForConversation("c"); },
         byConversationTime + "timestamp_creation>?)"},
        {"oldest delivered time", [&] { messages.getDeliveredMessageMinTimestampForConversation("c"); },
         byConversationTime + "timestamp_creation>?)"},
        {"newest delivered time", [&] { messages.getDeliveredMessageMaxTimestampForConversation("c"); },
         byConversationTime + "timestamp_creation>?)"},
        {"delivered ids of a millisecond", [&] { messages.getDeliveredMessageIdsForConversation("c", 5000); },
         byConversationTime + "timestamp_creation=?)"},
        {"oldest unread message", [&] { messages.getFirstUnreadMessageForConversation("c"); },
         "SEARCH DB_Messages USING INDEX index:DB_Messages(ownerId,conversationId,status,timestamp_creation) "
         "(ownerId=? AND conversationId=? AND status=? AND timestamp_creation>?)"},
        {"newest post time", [&] { posts.getPostMaxTimestampCreation(userId_); },
         "SEARCH DB_Posts USING INDEX index:DB_Posts(ownerId,timestamp_creation) (ownerId=? AND timestamp_creation>?)"},
        {"post ids of a millisecond", [&] { posts.getPostIdsWithTimestampCreation(userId_, 5000); },
         "SEARCH DB_Posts USING INDEX index:DB_Posts(ownerId,timestamp_creation) (ownerId=? AND timestamp_creation=?)"},
        {"newest invitation time", [&] { invitations.getInvitationMaxTimestamp(userId_); },
         "SEARCH DB_Invitations USING INDEX index:DB_Invitations(userId,timestamp_creation) "
         "(userId=? AND timestamp_creation>?)"},
        {"invitation ids of a millisecond", [&] { invitations.getInvitationIdsWithTimestamp(userId_, 5000); },
         "SEARCH DB_Invitations USING INDEX index:DB_Invitations(userId,timestamp_creation) "
         "(userId=? AND timestamp_creation=?)"},
        {"newest conversation state row", [&] { privateRows.getUserPrivateConversationMaxTimestamp(userId_); },
         "SEARCH DB_Users_Private_Conversations USING INDEX "
         "index:DB_Users_Private_Conversations(userId,timestamp_update) (userId=? AND timestamp_update>?)"},
        {"newest post state row", [&] { privateRows.getUserPrivatePostMaxTimestamp(userId_); },
         "SEARCH DB_Users_Private_Posts USING INDEX index:DB_Users_Private_Posts(userId,timestamp_update) "
         "(userId=? AND timestamp_update>?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::vector<std::string> steps = plansOf(c.run);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), c.search);
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], "USE TEMP B-TREE FOR RIGHT PART OF ORDER BY");
    }
}

// The lists and totals a member's history grows under: each statement they run reaches its rows as one range of
// an index (equal keys, no bound left to filter row by row), and sorts at most the rows of one millisecond.
TEST_F(MyTD_TimeBoundQueriesTest, EveryListAndTotalIsARangeOfAnIndex) {
    auto& messages = *MyTandivo::dbManager().messagesDBManager();
    auto& posts = *MyTandivo::dbManager().postsDBManager();
    auto& sections = *MyTandivo::dbManager().sectionsDBManager();
    const std::string byOwnerTime = "SEARCH DB_Posts USING INDEX index:DB_Posts(ownerId,timestamp_creation) (ownerId=?)";
    const std::string bySection =
        "SEARCH DB_Posts USING INDEX index:DB_Posts(ownerId,sectionId,timestamp_creation) (ownerId=? AND sectionId=?)";
    const std::string ofType = "SEARCH DB_Sections USING INDEX index:DB_Sections(section_type,section_specialization) ";
    const std::string unreadOfKind =
        "SEARCH DB_Messages USING INDEX index:DB_Messages(ownerId,status,conversation_type) "
        "(ownerId=? AND status=? AND conversation_type=?)";
    struct Case {
        const char* query;
        std::function<void()> run;
        std::vector<std::string> searches;  // each statement's first step, in the order they run
    };
    const std::vector<Case> cases = {
        {"posts of a section", [&] { posts.getAllPostsForSection("s1"); }, {bySection}},
        {"every post", [&] { posts.getAllPosts(); }, {byOwnerTime}},
        // The first statement looks for rows stored before the list columns were.
        {"sections of a type", [&] { sections.getAllSectionsOfType("NORMAL"); },
         {ofType + "(section_type=?)", ofType + "(section_type=?)"}},
        {"sections of a type and specialization", [&] { sections.getAllSectionsOfType("SPONSOR", "ALL"); },
         {ofType + "(section_type=?)", ofType + "(section_type=? AND section_specialization=?)"}},
        {"unread of a conversation", [&] { messages.getUnreadMessagesNum("c", 0); },
         {"SEARCH DB_Messages USING INDEX index:DB_Messages(ownerId,conversationId,status,timestamp_creation) "
          "(ownerId=? AND conversationId=? AND status=?)"}},
        {"unread in public groups", [&] { messages.getUnreadMessagesNumPublic(); }, {unreadOfKind}},
        // Two kinds: the member's unread rows of every kind, as one range past the rows without one.
        {"unread in private conversations", [&] { messages.getUnreadMessagesNumPrivate(); },
         {"SEARCH DB_Messages USING INDEX index:DB_Messages(ownerId,status,conversation_type) "
          "(ownerId=? AND status=? AND conversation_type>?)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto statements = statementsOf(c.run);
        ASSERT_EQ(statements.size(), c.searches.size());
        for (size_t s = 0; s < statements.size(); ++s) {
            SCOPED_TRACE(statements[s].sql);
            const auto& steps = statements[s].steps;
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps.front(), c.searches[s]);
            for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], "USE TEMP B-TREE FOR RIGHT PART OF ORDER BY");
        }
    }
}

}  // namespace
}  // namespace tandivo
