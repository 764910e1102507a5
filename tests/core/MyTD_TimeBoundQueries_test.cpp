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
#include "tests/core/data_layer_fixture.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo {
namespace {

class MyTD_TimeBoundQueriesTest : public test::DataLayerTest {
protected:
    // The plans of the statements query ran.
    std::vector<std::string> plansOf(const std::function<void()>& query) {
        platform::store::Context& store = MyTandivo::coreDataManager().managedObjectContext();
        store.recordQueryPlans(true);
        query();
        std::vector<std::string> steps;
        for (const auto& plan : store.takeQueryPlans()) {
            for (const auto& step : plan.steps) steps.push_back(step);
        }
        store.recordQueryPlans(false);
        return steps;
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
        {"newer page, shown ids left out", [&] { messages.getNextMessagesForConversation("c", 5000, 50, {"a", "b"}); },
         byConversationTime + "timestamp_creation>?)"},
        {"newer page, all of them", [&] { messages.getNextMessagesForConversation("c", 5000, -1); },
         byConversationTime + "timestamp_creation>?)"},
        {"older page, shown ids left out", [&] { messages.getPreviousMessagesForConversation("c", 5000, 25, {"a"}); },
         byConversationTime + "timestamp_creation>? AND timestamp_creation<?)"},
        {"older page", [&] { messages.getPreviousMessagesForConversation("c", 5000, 25); },
         byConversationTime + "timestamp_creation>? AND timestamp_creation<?)"},
        {"newest message time", [&] { messages.getMessageMaxTimestampForConversation("c"); },
         byConversationTime + "timestamp_creation>?)"},
        {"oldest message time", [&] { messages.getMessageMinTimestampForConversation("c"); },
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

}  // namespace
}  // namespace tandivo
