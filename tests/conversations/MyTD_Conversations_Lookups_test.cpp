// Looking conversations up store first, the chat list, the one-to-one lookup, the followed test and the
// notification switch of a conversation.
#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "core/DB_Conversations.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "platform/store/value.h"
#include "tests/conversations/conversations_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

// Exercises look-ups on a single phone against two sources the tests fill separately: the phone's
// store and the cloud. A stored conversation answers within the call; one that is not stored is
// read from the cloud, stored and then listened to. Answers from the cloud arrive only once the
// world is drained, so the tests check before and after draining to tell the two paths apart. The
// chat list, the one-to-one look-up and the notification switch work on the stored records, some
// of them together with the member's own row for the conversation.
class MyTD_Conversations_LookupsTest : public test::ConversationsCloudTest {
protected:
    void SetUp() override { ana_ = startPhone("A", "ana@example.com"); }

    // Counts by substring, so a text also matches longer log entries that begin with it. Searching
    // for the name of the read therefore finds its response lines too, and a count of zero rules
    // out both.
    size_t linesWith(const std::string& text) const {
        const auto lines = log_.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // The conversation stored on the phone with the given type, members and newest message time.
    void store(const std::string& conversationId, const std::string& type, const std::vector<std::string>& members,
               int64_t lastMessage = 0, const std::string& availability = "") {
        // An explicit empty object, so that a call without members still stores users as an object
        // and not as null.
        nlohmann::json users = nlohmann::json::object();
        for (const std::string& userId : members) users[userId] = {{"userId", userId}, {"status", "ACTIVE"}};
        // Writes to the phone's table only: no cloud node and no member's row come with it, so
        // tests that need those add them. A second call for the same id updates the record.
        conversationTable().insertUpdateConversation(
            conversationId,
            {{"details",
              {{"conversationId", conversationId}, {"conversation_type", type}, {"availability_status", availability}}},
             {"users", users},
             {"last_message", {{"messageId", "m"}, {"timestamp_creation", lastMessage}}}});
    }

    std::string ana_;
};

TEST_F(MyTD_Conversations_LookupsTest, AStoredConversationAnswersInTheCallAndIsListenedToOnce) {
    store("c1", "PRIVATE_GROUP", {ana_});
    const auto first = lookUp("c1");
    EXPECT_EQ(first.answer.calls, 1);
    EXPECT_TRUE(first.answer.inCall);
    EXPECT_FALSE(first.answer.error);
    ASSERT_TRUE(first.returned);
    // The value returned and the one handed to the completion must be the same record, so callers
    // may use either.
    EXPECT_EQ(first.answer.value, first.returned);
    EXPECT_EQ(listeners("c1"), allThree());
    EXPECT_EQ(linesWith("MyTD_Conversations_NetworkManager:checkConversation"), 0u) << "no cloud read";

    // A copy taken before the second look-up. Comparing the handlers one by one, and not just
    // their number, shows that the listeners were left in place; detaching and attaching again
    // would give the same count.
    const auto entries = conversationsCloud().handlers().entries();
    EXPECT_TRUE(lookUp("c1").answer.inCall);
    ASSERT_EQ(conversationsCloud().handlers().entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(conversationsCloud().handlers().entries()[i].handler, entries[i].handler);
}

TEST_F(MyTD_Conversations_LookupsTest, AConversationNotStoredIsReadOnceStoredThenListenedTo) {
    shareConversation("c2", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {"bob", "PENDING"}});
    const auto lookup = lookUp("c2");
    // Nothing to return yet: the answer comes only through the completion, later and on the
    // background queue.
    EXPECT_FALSE(lookup.returned);
    EXPECT_EQ(lookup.answer.calls, 1);
    EXPECT_FALSE(lookup.answer.inCall);
    EXPECT_EQ(lookup.answer.queue, background());
    ASSERT_TRUE(lookup.answer.value) << lookup.answer.error->text();
    EXPECT_EQ(lookup.answer.value->details.conversationId, "c2");
    EXPECT_EQ(lookup.answer.value->users.elements.size(), 2u);
    // The completion gets the record as it was stored, not a separate reading of the cloud's node.
    EXPECT_EQ(conversationTable().getConversationById("c2"), lookup.answer.value);
    EXPECT_EQ(linesWith("MyTD_Conversations_NetworkManager:checkConversation:response"), 1u);
    EXPECT_EQ(listeners("c2"), allThree());
    // Stored now: the next lookup answers in the call and reads nothing.
    EXPECT_TRUE(lookUp("c2").answer.inCall);
    // Still one response after two look-ups, so the second was served from the store.
    EXPECT_EQ(linesWith("MyTD_Conversations_NetworkManager:checkConversation:response"), 1u);
}

TEST_F(MyTD_Conversations_LookupsTest, ASingleReadOfAStoredConversationRefreshesItAndKeepsItsLastMessage) {
    // "gone" and the time 700 exist only on the phone. The first must disappear with the refresh
    // and the second must survive it.
    store("c", "PRIVATE_GROUP", {ana_, "gone"}, 700);
    setCloud("conversations/c/info",
             {{"details", {{"conversationId", "c"}, {"conversation_type", "PRIVATE_GROUP"}, {"name", "Now"}}},
              {"counters", {{"counter_messages", 4}}},
              {"users", {{ana_, {{"userId", ana_}, {"status", "ACTIVE"}}}}}});
    test::ConversationAnswer read;
    // Called on the cloud manager directly, because a look-up would answer from the store and read
    // nothing.
    conversationsCloud().checkConversation("c", read.completion());
    world_.drain();
    ASSERT_TRUE(read.value);
    const auto stored = conversationTable().getConversationById("c");
    EXPECT_EQ(read.value, stored);
    EXPECT_EQ(stored->details.name, "Now");
    EXPECT_EQ(stored->counters.counter_messages, 4);
    EXPECT_FALSE(stored->users.getUserById("gone")) << "the members are the cloud's";
    EXPECT_EQ(stored->last_message.timestamp_creation, 700) << "the summary stays on the phone";
}

TEST_F(MyTD_Conversations_LookupsTest, ARefusedReadAnswersTheDatabasesErrorOnceAndAttachesNothing) {
    shareConversation("theirs", "PRIVATE_GROUP", {{"bob", "ACTIVE"}});
    // One node exists without Ana among its members and the other does not exist. Under the
    // shipped rules both are refused alike, so neither leaves a listener or a record.
    for (const char* id : {"theirs", "absent"}) {
        SCOPED_TRACE(id);
        const auto lookup = lookUp(id);
        EXPECT_EQ(lookup.answer.calls, 1);
        ASSERT_TRUE(lookup.answer.error);
        EXPECT_FALSE(lookup.answer.error->domain.empty()) << "the database's error, not the generic one";
        EXPECT_FALSE(lookup.answer.value);
        EXPECT_TRUE(listeners(id).empty());
        EXPECT_FALSE(conversationTable().getConversationById(id));
    }
}

TEST_F(MyTD_Conversations_LookupsTest, WithoutRulesAnAbsentNodeAnswersGenericErrorAndArrivesOnceWritten) {
    // With everything readable, the read of an absent node succeeds and finds nothing. That is
    // what separates this test from the refused reads above: the error is the generic one, with an
    // empty domain and code 0, and the listeners are attached.
    ASSERT_FALSE(server().setRules(nlohmann::json{{"rules", {{".read", true}, {".write", true}}}}));
    const auto lookup = lookUp("later");
    EXPECT_EQ(lookup.answer.calls, 1);
    ASSERT_TRUE(lookup.answer.error);
    EXPECT_EQ(lookup.answer.error->domain, "");
    EXPECT_EQ(lookup.answer.error->code, 0);
    EXPECT_FALSE(conversationTable().getConversationById("later")) << "nothing stored for an absent node";
    EXPECT_EQ(listeners("later"), allThree());

    events_.clear();
    // No look-up follows, so only the listeners attached before can bring this node in. Ana's
    // status time of 5 lies past the 1 at which the member listener of a conversation not stored
    // starts.
    setCloud("conversations/later/info",
             {{"details", {{"conversationId", "later"}, {"conversation_type", "PRIVATE_GROUP"}}},
              {"users", {{ana_, {{"userId", ana_}, {"status", "ACTIVE"}, {"timestamp_status_update", 5}}}}}});
    world_.drain();
    const auto stored = conversationTable().getConversationById("later");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.conversation_type, "PRIVATE_GROUP");
    EXPECT_TRUE(stored->users.getUserById(ana_));
    // takeEvents forgets all recorded events, not only those it returns, so the list is copied and
    // put back before the second name is counted.
    const auto heard = events_;
    EXPECT_EQ(takeEvents(MyTD_EVENT_CONVERSATION_UPDATED_DETAILS).size(), 1u);
    events_ = heard;
    EXPECT_EQ(takeEvents(MyTD_EVENT_CONVERSATION_UPDATED_USERS).size(), 1u);
}

TEST_F(MyTD_Conversations_LookupsTest, AnIdThatIsNoKeyIsRefusedAtOnceAndNothingIsAttachedOrSubscribed) {
    for (const char* id : {"", "a/b", "a.b", "$x", "[x]", "a#b"}) {
        SCOPED_TRACE(std::string("id \"") + id + "\"");
        const auto lookup = lookUp(id);
        EXPECT_EQ(lookup.answer.calls, 1);
        // Answered within the call, before anything could come back from the cloud.
        EXPECT_TRUE(lookup.answer.inCall);
        ASSERT_TRUE(lookup.answer.error);
        EXPECT_EQ(lookup.answer.error->code, 0);
        // The push and listener calls are made directly as well, since they can be reached without
        // a look-up and must refuse the same ids by themselves.
        conversations().enablePushForConversation(id);
        conversationsCloud().synchConversation(id);
        world_.drain();
    }
    EXPECT_TRUE(conversationsCloud().handlers().empty());
    EXPECT_TRUE(conversationTopics().empty());
    test::ConversationAnswer read;
    conversationsCloud().checkConversation("a/b", read.completion());
    world_.drain();
    EXPECT_EQ(read.calls, 1);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->code, 0);
}

// Gives each exclusion a conversation of its own: "public" fails by type, "left" by the status in
// its row, and "hidden" by its availability although its row is open.
TEST_F(MyTD_Conversations_LookupsTest, TheChatListHoldsTheOpenStoredAvailableConversationsThatAreNoPublicGroup) {
    store("kept", "PRIVATE_GROUP", {ana_});
    store("public", "PUBLIC_GROUP", {ana_});
    store("left", "PRIVATE_GROUP", {ana_});
    store("hidden", "1_V_1", {ana_}, 0, "DISABLED");
    store("pair", "1_V_1", {ana_});
    // Exists in the cloud only, with an open row on the phone but no stored record.
    shareConversation("new", "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    saveRow("kept", "OPEN", "ENABLED");
    saveRow("public", "OPEN", "ENABLED", "PUBLIC_GROUP");
    saveRow("left", "LEFT", "ENABLED");
    saveRow("hidden", "OPEN", "ENABLED", "1_V_1");
    saveRow("new", "OPEN", "ENABLED");
    saveRow("pair", "OPEN", "ENABLED", "1_V_1");
    const auto ids = [](const std::vector<MyTD_Conversation>& list) {
        std::vector<std::string> found;
        for (const auto& conversation : list) found.push_back(conversation.details.conversationId);
        return found;
    };
    // "new" is missing because it is not stored yet; asking for the list is what starts its read.
    EXPECT_EQ(ids(conversations().getAllPrivateConversations()), (std::vector<std::string>{"kept", "pair"}));
    world_.drain();
    // "new" comes before "pair" although it was stored later, because its row was saved earlier.
    // The list follows the rows and not the arrival of the records.
    EXPECT_EQ(ids(conversations().getAllPrivateConversations()), (std::vector<std::string>{"kept", "new", "pair"}))
        << "the one read meanwhile, in row order";
    // One conversation alone, as the list would hold it.
    for (const char* listed : {"kept", "new", "pair"}) {
        const auto one = conversations().getPrivateConversation(listed);
        ASSERT_TRUE(one) << listed;
        EXPECT_EQ(one->details.conversationId, listed);
    }
    for (const char* left : {"public", "left", "hidden", "no row"}) {
        EXPECT_FALSE(conversations().getPrivateConversation(left)) << left;
    }
}

TEST_F(MyTD_Conversations_LookupsTest, TheOneToOneWithAMemberIsTheNewerAndNeverTheLoggedMemberAlone) {
    store("older", "1_V_1", {ana_, "bob"}, 100);
    store("newer", "1_V_1", {"bob", ana_}, 200);
    // Newer than both conversations with bob but without Ana, so a look-up that checked only the
    // other member would wrongly pick it at 300.
    store("others", "1_V_1", {"bob", "carl"}, 300);
    store("group", "PRIVATE_GROUP", {ana_, "carl"}, 400);
    const auto with = [&](const std::string& userId) {
        const auto found = conversations().getConversationWithUser(userId);
        return found ? found->details.conversationId : "(none)";
    };
    EXPECT_EQ(with("bob"), "newer");
    EXPECT_EQ(with("carl"), "(none)") << "neither the group nor a pair without the logged member";
    EXPECT_EQ(with(ana_), "(none)");
    // The newest record of all. It would win if the logged member counted as their own partner.
    store("self", "1_V_1", {ana_}, 500);
    EXPECT_EQ(with(ana_), "(none)") << "a conversation holding only the logged member";

    // The members as stored now, whichever part of the record changed them.
    conversationTable().insertUpdateConversationUsers(
        "newer", {{"carl", {{"userId", "carl"}, {"status", "ACTIVE"}}}, {ana_, {{"userId", ana_}, {"status", "ACTIVE"}}}});
    EXPECT_EQ(with("carl"), "newer");
    EXPECT_EQ(with("bob"), "older");
    // Now only the type changes and the members stay. Carl is left with "others", which lacks Ana,
    // and so with nothing.
    conversationTable().insertUpdateConversationDetails("newer", {{"conversation_type", "PRIVATE_GROUP"}});
    EXPECT_EQ(with("carl"), "(none)") << "no longer a one-to-one";
}

// A file kept before the store kept each one-to-one's pair of members: its rows have none, and the look-up
// finds them all the same, newest first.
TEST_F(MyTD_Conversations_LookupsTest, TheOneToOneOfAFileKeptBeforeThePairWasStoredIsFound) {
    store("older", "1_V_1", {ana_, "bob"}, 100);
    store("newer", "1_V_1", {"bob", ana_}, 200);
    store("group", "PRIVATE_GROUP", {ana_, "bob"}, 300);
    {
        // Held while the rows are edited beneath the table's own methods, and released at the end
        // of the block, before the look-up runs.
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        auto& coreData = MyTandivo::coreDataManager();
        const auto rows = coreData.fetchAllEntitiesOfType(DB_Conversations::kEntityName);
        ASSERT_TRUE(rows);
        for (auto row : *rows) {
            // Clears the stored pair on every row, which brings the file to the state of one kept
            // before that field existed. Each set must return no error.
            ASSERT_FALSE(row.set(DB_Conversations::pair_members, platform::store::Value()));
        }
        coreData.saveWithCompletion([] {});
    }
    const auto found = conversations().getConversationWithUser("bob");
    ASSERT_TRUE(found);
    // At 200 it beats "older" at 100, and the group at 300 stays out, so type and time still
    // decide without the stored pair.
    EXPECT_EQ(found->details.conversationId, "newer");
    EXPECT_FALSE(conversations().getConversationWithUser("carl"));
}

TEST_F(MyTD_Conversations_LookupsTest, TheFollowedTestAndTheNotificationSwitchGoThroughTheMembersRow) {
    // The cloud holds ana in "c" as the stored copy does: the push service lets its members alone follow it.
    shareConversation("c", "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    // Three stored conversations that differ in their rows: "c" is open, "was" has been left and
    // "never" has none. Only the first counts as followed.
    store("c", "PRIVATE_GROUP", {ana_});
    saveRow("c", "OPEN", "ENABLED");
    store("was", "PRIVATE_GROUP", {ana_});
    saveRow("was", "LEFT", "ENABLED");
    store("never", "PRIVATE_GROUP", {ana_});
    // Reads the record anew on each use, so every check sees what the switch has just stored. The
    // id must be stored, since the result is dereferenced without a test.
    const auto conversation = [&](const std::string& id) { return *conversationTable().getConversationById(id); };
    EXPECT_TRUE(conversation("c").isToSynch());
    EXPECT_FALSE(conversation("was").isToSynch());
    EXPECT_FALSE(conversation("never").isToSynch());

    conversation("c").disableNotification();
    world_.drain();
    // The switch shows in three places: the conversation's status on the phone, the member's
    // private node in the cloud and the push topics. Each is checked after the drain, once for off
    // and once for on.
    EXPECT_EQ(conversation("c").status_notification(), "DISABLED");
    EXPECT_EQ(cloud("users/" + ana_ + "/private/conversations/c/status_notifications"), "DISABLED");
    EXPECT_TRUE(conversationTopics().empty());
    conversation("c").enableNotification();
    world_.drain();
    EXPECT_EQ(conversation("c").status_notification(), "ENABLED");
    EXPECT_EQ(cloud("users/" + ana_ + "/private/conversations/c/status_notifications"), "ENABLED");
    EXPECT_EQ(conversationTopics(), std::vector<std::string>{"c"});
    // Without a row there is nothing to switch.
    conversation("never").enableNotification();
    world_.drain();
    // "c" is still the only topic, so enabling "never" subscribed nothing.
    EXPECT_EQ(conversationTopics(), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace tandivo
