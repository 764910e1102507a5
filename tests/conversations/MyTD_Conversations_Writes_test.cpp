// The conversation's writes as the cloud tree shows them, each in its mode, and their refusals before
// anything is sent (offline, an id that is no key).
#include <functional>

#include <gtest/gtest.h>

#include "tests/conversations/conversations_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using DetailsAnswer = test::Answered<MyTD_Conversation_Details>;
using UserAnswer = test::Answered<MyTD_Conversation_User>;

// Runs the writes of conversationsCloud() from ana's and bob's phones and reads the resulting tree
// back with cloud(). Each write only starts work: world_.drain() has to run before the answer or
// the tree is checked, and a failed write is caught on the answer's error before its value is
// used. Times are compared across world_.advance(), since a stamp made in the same millisecond
// would not differ. The last test turns the check round: refused writes must answer before they
// return and leave the tree as it was.
class MyTD_Conversations_WritesTest : public test::ConversationsCloudTest {
protected:
    void SetUp() override {
        // The phone started last is the one in use, so bob's comes first and the tests begin as
        // ana.
        bob_ = startPhone("B", "bob@example.com");
        ana_ = startPhone("A", "ana@example.com");
    }

    // A new group of ana's, as the creation hands it to the cloud manager.
    MyTD_Conversation newGroup(const std::string& conversationId = "") {
        // The base class is named because this method hides the base's newGroup; unqualified, the
        // call with two arguments would not compile.
        return ConversationsCloudTest::newGroup(conversationId, ana_);
    }

    // Fills in no times, so a time found in the cloud after a write with this record was added by
    // the write.
    MyTD_Conversation_User member(const std::string& userId, const std::string& status) {
        MyTD_Conversation_User user;
        user.userId = userId;
        user.status = status;
        return user;
    }

    // Creates ana's group g on her phone.
    void createGroup() {
        // The method returns void because ASSERT_FALSE below needs it.
        MyTD_Conversation group = newGroup("g");
        test::ConversationAnswer created;
        conversationsCloud().createConversation(group, created.completion());
        world_.drain();
        ASSERT_FALSE(created.error) << created.error->text();
    }

    // The type is tested first because get on a null or an object would throw. An absent time and
    // a time of 0 both count as not stamped; how near the value is to the current time is not
    // checked.
    static bool isServerTime(const nlohmann::json& value) {
        return value.is_number_integer() && value.get<int64_t>() > 0;
    }

    // The user ids startPhone returned, which are also the keys of the members' entries under
    // info/users.
    std::string ana_;
    std::string bob_;
};

// Covers both cases of the id: left empty, the creation generates one; filled in, it is kept.
TEST_F(MyTD_Conversations_WritesTest, TheCreationWritesTheInfoNodeUnderAGeneratedIdSetOnTheRecord) {
    MyTD_Conversation group = newGroup();
    test::ConversationAnswer created;
    conversationsCloud().createConversation(group, created.completion());
    world_.drain();
    ASSERT_FALSE(created.error) << created.error->text();
    EXPECT_EQ(group.details.conversationId.size(), 20u) << "a generated key, set on the caller's record";
    // Compared after the call has set the id on group, so the answer must carry the generated id
    // too.
    EXPECT_EQ(created.value, group);
    EXPECT_EQ(created.queue, mainQueue());

    // The path can be built only now, as the id did not exist before the call.
    const nlohmann::json info = cloud("conversations/" + group.details.conversationId + "/info");
    EXPECT_EQ(info["details"]["conversationId"], group.details.conversationId);
    EXPECT_EQ(info["details"]["name"], "Ward 3");
    EXPECT_TRUE(isServerTime(info["details"]["timestamp_creation"]));
    EXPECT_TRUE(isServerTime(info["details"]["timestamp_update"]));
    EXPECT_TRUE(info.contains("counters"));
    EXPECT_FALSE(info.contains("last_message")) << "the summary stays on the phone";
    const nlohmann::json& creator = info["users"][ana_];
    EXPECT_EQ(creator["status"], "ACTIVE");
    // The creator is invited and joined in one step, so all three times are stamped, whereas an
    // invited member has no joining time until joinUser.
    for (const char* key : {"timestamp_status_update", "timestamp_invited", "timestamp_joined"}) {
        EXPECT_TRUE(isServerTime(creator[key])) << key;
    }

    // A record that has its id keeps it.
    MyTD_Conversation given = newGroup("given");
    // No completion is passed, so the record and the tree alone show the outcome.
    conversationsCloud().createConversation(given, nullptr);
    world_.drain();
    EXPECT_EQ(given.details.conversationId, "given");
    EXPECT_EQ(cloud("conversations/given/info/details/conversationId"), "given");
}

// Follows one group through its member states: bob goes from PENDING to ACTIVE to LEFT, each by
// its own call, and each call is checked for the times it stamps.
TEST_F(MyTD_Conversations_WritesTest, DetailsAndMemberWritesStampTheirOwnTimesAndTheTypingWriteSendsOneKey) {
    createGroup();
    const std::string users = "conversations/g/info/users/";

    // Filled from the cloud so the record carries the server's creation time; the test after this
    // one covers a record without it.
    MyTD_Conversation_Details details;
    details.setFromDictionary(cloud("conversations/g/info/details"));
    const int64_t created = details.timestamp_update;
    // Without this second the new update time could equal the old one and the EXPECT_GT below
    // would fail.
    world_.advance(1000);
    details.name = "Ward 4";
    DetailsAnswer updated;
    conversationsCloud().updateConversationDetails(details, updated.completion());
    world_.drain();
    ASSERT_FALSE(updated.error) << updated.error->text();
    EXPECT_EQ(updated.value, details);
    EXPECT_EQ(cloud("conversations/g/info/details/name"), "Ward 4");
    EXPECT_GT(cloud("conversations/g/info/details/timestamp_update").get<int64_t>(), created);

    // An invitation stamps the invited and status times but leaves the joining time unset, which
    // the last check here confirms.
    UserAnswer invited;
    conversationsCloud().inviteUser(member(bob_, "PENDING"), "g", invited.completion());
    world_.drain();
    ASSERT_FALSE(invited.error) << invited.error->text();
    EXPECT_EQ(cloud(users + bob_ + "/status"), "PENDING");
    EXPECT_TRUE(isServerTime(cloud(users + bob_ + "/timestamp_invited")));
    EXPECT_TRUE(isServerTime(cloud(users + bob_ + "/timestamp_status_update")));
    EXPECT_FALSE(isServerTime(cloud(users + bob_ + "/timestamp_joined")));

    // Bob accepts from his own phone, starting from his entry as the cloud holds it, so the
    // invitation time travels with the record.
    use("B");
    MyTD_Conversation_User bob;
    bob.setFromDictionary(cloud(users + bob_));
    bob.status = "ACTIVE";
    UserAnswer joined;
    conversationsCloud().joinUser(bob, "g", joined.completion());
    world_.drain();
    ASSERT_FALSE(joined.error) << joined.error->text();
    EXPECT_EQ(cloud(users + bob_ + "/status"), "ACTIVE");
    EXPECT_TRUE(isServerTime(cloud(users + bob_ + "/timestamp_joined")));

    // Read after the join and before the clock moves, so the departure's status time has to be
    // later than this one.
    const int64_t joinedAt = cloud(users + bob_ + "/timestamp_status_update").get<int64_t>();
    world_.advance(1000);
    bob.status = "LEFT";
    UserAnswer left;
    conversationsCloud().updateUser(bob, "g", left.completion());
    world_.drain();
    ASSERT_FALSE(left.error) << left.error->text();
    EXPECT_EQ(cloud(users + bob_ + "/status"), "LEFT");
    EXPECT_GT(cloud(users + bob_ + "/timestamp_status_update").get<int64_t>(), joinedAt);

    use("A");
    // The whole entry is kept to prove that nothing else changes. The typing time is then removed
    // from both copies, which does no harm where it is absent, and the rest must be equal.
    nlohmann::json before = cloud(users + ana_);
    conversationsCloud().updateWritingFlagForUser(ana_, "g");
    world_.drain();
    nlohmann::json after = cloud(users + ana_);
    EXPECT_TRUE(isServerTime(after["timestamp_lastWriting"]));
    after.erase("timestamp_lastWriting");
    before.erase("timestamp_lastWriting");
    EXPECT_EQ(after, before) << "only the typing time is sent";
}

// A creation time of 0 on the phone must not replace the one in the cloud, while the other details
// are still written.
TEST_F(MyTD_Conversations_WritesTest, DetailsWhoseCreationTimeThePhoneDoesNotKnowKeepTheServersOne) {
    // As stored right after the creation, before the details listener brought the server's times back.
    createGroup();
    // Read before the update as the value to compare with.
    const nlohmann::json serverCreation = cloud("conversations/g/info/details/timestamp_creation");
    ASSERT_TRUE(isServerTime(serverCreation));
    MyTD_Conversation_Details details = newGroup("g").details;
    ASSERT_EQ(details.timestamp_creation, 0);
    // With the clock moved on, a creation time stamped anew would differ from serverCreation and
    // be noticed.
    world_.advance(1000);
    details.name = "Ward 5";
    DetailsAnswer updated;
    conversationsCloud().updateConversationDetails(details, updated.completion());
    world_.drain();
    ASSERT_FALSE(updated.error) << updated.error->text();
    EXPECT_EQ(cloud("conversations/g/info/details/name"), "Ward 5");
    EXPECT_EQ(cloud("conversations/g/info/details/timestamp_creation"), serverCreation);
}

// Every refused write has to answer exactly once, inside the call, and the tree taken at the start
// must still match at the end.
TEST_F(MyTD_Conversations_WritesTest,
       OfflineOrWithAnIdThatIsNoKeyEachWriteAnswersTheGenericErrorAtOnceAndWritesNothing) {
    createGroup();
    const nlohmann::json tree = cloud("conversations");
    // The writes answer with different record types; reducing each answer to a bool lets them
    // share one table.
    struct Case {
        const char* name;
        std::function<void(test::Answered<bool>& answer)> write;
    };
    // Turns any record into true and a missing one into nullopt. The answer is captured by
    // reference, so it must outlive the write; the loop below drains before its answer goes out of
    // scope.
    const auto into = [](test::Answered<bool>& answer) {
        return [&answer](const auto& value, const std::optional<platform::Error>& error) {
            answer.record(value ? std::optional<bool>(true) : std::nullopt, error);
        };
    };
    MyTD_Conversation_Details details;
    details.setFromDictionary(cloud("conversations/g/info/details"));
    // These ids are all usable keys, so when the cases run offline the missing connection is what
    // refuses them.
    const std::vector<Case> online = {
        {"creation",
         [&](auto& answer) {
             // A named record is needed because the creation may set the id on it.
             MyTD_Conversation c = newGroup("n");
             conversationsCloud().createConversation(c, into(answer));
         }},
        {"details", [&](auto& answer) { conversationsCloud().updateConversationDetails(details, into(answer)); }},
        {"invitation",
         [&](auto& answer) { conversationsCloud().inviteUser(member(bob_, "PENDING"), "g", into(answer)); }},
        {"acceptance", [&](auto& answer) { conversationsCloud().joinUser(member(ana_, "ACTIVE"), "g", into(answer)); }},
        {"update", [&](auto& answer) { conversationsCloud().updateUser(member(ana_, "LEFT"), "g", into(answer)); }},
    };
    MyTD_Conversation_Details badDetails = details;
    badDetails.conversationId = "a/b";
    // Between them the cases cover a conversation id holding a dot, a slash or a dollar sign, and
    // a user id that holds a hash or is empty.
    const std::vector<Case> badIds = {
        {"creation",
         [&](auto& answer) {
             MyTD_Conversation c = newGroup("a.b");
             conversationsCloud().createConversation(c, into(answer));
         }},
        {"details", [&](auto& answer) { conversationsCloud().updateConversationDetails(badDetails, into(answer)); }},
        {"invitation",
         [&](auto& answer) { conversationsCloud().inviteUser(member("x#y", "PENDING"), "g", into(answer)); }},
        {"acceptance",
         [&](auto& answer) { conversationsCloud().joinUser(member(ana_, "ACTIVE"), "$g", into(answer)); }},
        {"update", [&](auto& answer) { conversationsCloud().updateUser(member("", "LEFT"), "g", into(answer)); }},
    };
    // during() marks the span of the call, so inCall shows the completion ran before the write
    // returned. The drain after it gives a second answer time to arrive, which calls would then
    // count as 2.
    const auto expectRefusedAtOnce = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            test::Answered<bool> answer;
            answer.during([&] { c.write(answer); });
            world_.drain();
            EXPECT_EQ(answer.calls, 1);
            EXPECT_TRUE(answer.inCall);
            EXPECT_FALSE(answer.value);
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->domain, "");
            EXPECT_EQ(answer.error->code, 0);
        }
    };
    // Run while the phone is still online, so the id alone causes the refusal.
    expectRefusedAtOnce(badIds);
    // The typing write takes no completion, so only the unchanged tree can show that it was
    // refused.
    conversationsCloud().updateWritingFlagForUser("x/y", "g");
    world_.drain();
    EXPECT_EQ(cloud("conversations"), tree);

    setOnline(false);
    expectRefusedAtOnce(online);
    conversationsCloud().updateWritingFlagForUser(ana_, "g");
    // The comparison waits until the phone is online again, as a write kept while offline could
    // reach the tree only then.
    setOnline(true);
    EXPECT_EQ(cloud("conversations"), tree) << "nothing was queued to be sent later";
}

}  // namespace
}  // namespace tandivo
