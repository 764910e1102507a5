// The users' cloud manager's writes: offline refusals, what each write replaces, the search copy, the
// creation time the server stamped, the logged user's writes without stored records, ids and counters.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Completion = MyTD_Users_NetworkManager::Completion;

// Every test starts signed in as ana on phone "a". Writes whose answer matters go through run(),
// and their effect is read back from the cloud tree, not from the local records.
class UsersCloudWrites : public UsersCloudTest {
protected:
    void SetUp() override { me = startPhone("a", "ana@example.com"); }

    // The whole users and search trees, to see that nothing changed.
    json tree() { return json{{"users", cloud("users")}, {"users_search", cloud("users_search")}}; }

    // Runs write with a recording completion and drains; answers what it recorded.
    Written run(const std::function<void(Completion)>& write) {
        // The write runs inside during(), so inCall tells a completion that came before the write
        // returned from one that came later. The drain has to precede the return: an answer that
        // comes back from the server, such as a refusal by the rules, would otherwise be missing
        // from the result.
        Written answer;
        answer.during([&] { write(answer.completion()); });
        world_.drain();
        return answer;
    }

    using NamedWrite = std::pair<const char*, std::function<void(Completion)>>;

    // The logged user's writes of what is stored for it.
    std::vector<NamedWrite> writesOfStoredRecords() {
        // These writes take no record as argument, so they depend on what the phone has stored.
        // Each entry calls users() when it runs, not when the list is built, so it acts on the
        // manager current at that moment; one test uses this list on a second member's phone.
        return {
            {"createMyUserPublic", [this](Completion c) { users().createMyUserPublicWithCompletion(c); }},
            {"updateMyUserPublic", [this](Completion c) { users().updateMyUserPublicWithCompletion(c); }},
            {"updateMyUserPublicStatus", [this](Completion c) { users().updateMyUserPublicStatusWithCompletion(c); }},
            {"updateMyUserPublicDetails", [this](Completion c) { users().updateMyUserPublicDetailsWithCompletion(c); }},
            {"updateMyUserPrivate", [this](Completion c) { users().updateMyUserPrivateWithCompletion(c); }},
            {"updateMyUserPrivateDetails",
             [this](Completion c) { users().updateMyUserPrivateDetailsWithCompletion(c); }},
            {"updateMyUserPrivatePosts", [this](Completion c) { users().updateMyUserPrivatePostsWithCompletion(c); }},
            {"updateMyUserPrivateConversations",
             [this](Completion c) { users().updateMyUserPrivateConversationsWithCompletion(c); }},
        };
    }

    // The logged member's details, as the profile screen hands them over.
    MyTD_User_Public_Details details(const std::string& firstname) const {
        // Only the id and the first name are set. The other fields keep their defaults, so a test
        // that writes this over a fuller node can see which keys are replaced by empty values and
        // which are left alone.
        MyTD_User_Public_Details details;
        details.userId = me;
        details.firstname = firstname;
        return details;
    }

    // Ana's user id, set in SetUp. It stays hers when a test starts another phone, so such a test
    // has to keep the other member's id itself.
    std::string me;
};

// Runs 21 writes offline: the 13 that take a record or a row, and the 8 that send what is stored.
// Each must call its completion exactly once, before it returns, and with the same generic error.
TEST_F(UsersCloudWrites, OfflineEveryWriteFailsAtOnceOnTheCallersThreadAndChangesNothing) {
    // Both nodes are filled while still online, so the snapshot has something to lose: against an
    // empty tree, a write that removed or replaced children could pass unseen.
    users().createMyUserPublicWithCompletion(nullptr);
    users().updateMyUserPrivateWithCompletion(nullptr);
    world_.drain();
    const json before = tree();
    ASSERT_FALSE(before["users"].is_null());
    setOnline(false);
    log_.clear();

    // Both rows get usable ids, so that a refusal can only come from being offline and not from
    // the check on row ids.
    MyTD_User_Private_Conversation row;
    row.conversationId = "c1";
    MyTD_User_Private_Post post;
    post.postId = "p1";
    std::vector<NamedWrite> writes = {
        {"createUserPublic", [&](Completion c) { users().createUserPublic(MyTD_User_Public{}, me, c); }},
        {"updateUserPublic", [&](Completion c) { users().updateUserPublic(MyTD_User_Public{}, me, c); }},
        {"updateUserPublicDetails", [&](Completion c) { users().updateUserPublicDetails(details("X"), me, c); }},
        {"updateUserPublicStatus", [&](Completion c) { users().updateUserPublicStatus({}, me, c); }},
        {"updateUserSearch", [&](Completion c) { users().updateUserSearch(details("X"), me, c); }},
        {"updateUserPrivate", [&](Completion c) { users().updateUserPrivate(MyTD_User_Private{}, me, c); }},
        {"updateUserPrivateDetails", [&](Completion c) { users().updateUserPrivateDetails({}, me, c); }},
        {"updateUserPrivatePosts", [&](Completion c) { users().updateUserPrivatePosts({}, me, c); }},
        {"updateUserPrivatePost", [&](Completion c) { users().updateUserPrivatePost(post, me, c); }},
        {"updateUserPrivateConversations", [&](Completion c) { users().updateUserPrivateConversations({}, me, c); }},
        {"updateUserPrivateConversation", [&](Completion c) { users().updateUserPrivateConversation(row, me, c); }},
        {"updateMyUserPrivatePost", [&](Completion c) { users().updateMyUserPrivatePost(post, c); }},
        {"updateMyUserPrivateConversation", [&](Completion c) { users().updateMyUserPrivateConversation(row, c); }},
    };
    for (auto& write : writesOfStoredRecords()) writes.push_back(std::move(write));
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const Written answer = run(write);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.inCall);
        EXPECT_EQ(answer.queue, nullptr) << "on the caller's thread, outside any queue";
        EXPECT_EQ(answer.error, generic());
    }
    // The presence write takes no completion, so only the unchanged tree can show that it was
    // refused too. It is drained before the connection returns, which keeps the whole attempt
    // offline. This setOnline() is the manager's; the one that takes a bool switches the
    // connection.
    users().setOnline();
    world_.drain();
    setOnline(true);
    EXPECT_EQ(tree(), before) << "nothing was queued for later, the search copy included";
}

// A details write is followed by a write of the search copy. The order is details, completion,
// then search copy, and a failure of the first does not cancel the last. The log is the witness,
// because the search copy's own result never reaches the caller's completion.
TEST_F(UsersCloudWrites, AFailedDetailsWriteStillAttemptsTheSearchCopyAfterItsCompletion) {
    setOnline(false);
    log_.clear();
    // Starts as true so that the later check fails if the completion never runs.
    bool searchAttemptedBeforeCompletion = true;
    // The completion is wrapped to look at the log at the very moment it is called, then passes
    // the error on to done; without that last call run() would record nothing.
    const Written answer = run([&](Completion done) {
        users().updateUserPublicDetails(details("X"), me, [&, done](const auto& error) {
            searchAttemptedBeforeCompletion = log_.contains("MyTD_Users_NetworkManager:updateUserSearch");
            done(error);
        });
    });
    EXPECT_EQ(answer.error, generic());
    EXPECT_FALSE(searchAttemptedBeforeCompletion);
    EXPECT_TRUE(log_.contains("MyTD_Users_NetworkManager:updateUserSearch"));
    EXPECT_TRUE(log_.contains("MyTD_Users_NetworkManager:updateUserSearch:response")) << "refused the same way";

    // The lines left by the details write must go first, or the check that a status write does not
    // touch the search copy would find them.
    log_.clear();
    run([&](Completion done) { users().updateUserPublicStatus({}, me, done); });
    EXPECT_FALSE(log_.contains("MyTD_Users_NetworkManager:updateUserSearch")) << "not after a status write";
}

// A local record may not know its creation time and then holds 0. Such a write must leave the
// cloud's value in place, while a known time is written as it stands, and this holds for the
// details alone and for the whole public record.
TEST_F(UsersCloudWrites, UpdateModeNeverWritesACreationTimeOfZeroOverTheServers) {
    const json node = {
        {"details", {{"userId", me}, {"firstname", "Ana"}, {"nickname", "an"}, {"timestamp_creation", 111}}},
        {"status", {{"last_online_timestamp", 5}}},
        {"counters", {{"counter_post_created", 3}}}};
    struct Case {
        const char* name;
        int64_t localCreation;
        bool wholeRecord;
        json creation;
    };
    // With a local 0 the node keeps its 111; with a local 222 it ends at 222.
    const Case cases[] = {
        {"details, creation unknown", 0, false, 111},
        {"whole record, creation unknown", 0, true, 111},
        {"details, creation known", 222, false, 222},
        {"whole record, creation known", 222, true, 222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The node is set afresh for each case, since the one before has changed it. After the
        // second case the counter stands at 4, for example, and the third expects to find 3
        // untouched.
        setCloud("users/" + me + "/public", node);
        MyTD_User_Public record;
        record.details = details("Anna");
        record.details.userId = me;
        record.details.timestamp_creation = c.localCreation;
        record.counters.counter_post_created = 4;  // one more than the cloud's: a counter moves by one
        const Written answer = run([&](Completion done) {
            if (c.wholeRecord)
                users().updateUserPublic(record, me, done);
            else
                users().updateUserPublicDetails(record.details, me, done);
        });
        ASSERT_FALSE(answer.error) << answer.error->text();
        const json stored = cloud("users/" + me + "/public");
        EXPECT_EQ(stored["details"]["timestamp_creation"], c.creation);
        EXPECT_EQ(stored["details"]["firstname"], "Anna");
        EXPECT_EQ(stored["details"]["nickname"], "") << "every other key of the details is written";
        // The record carries no update time, so the value comes from the write itself. Draining
        // does not move the world's clock, which makes an exact comparison possible.
        EXPECT_EQ(stored["details"]["timestamp_update"], world_.world().nowMs());
        // A details write leaves the counters beside it at 3, while the whole record brings its
        // own 4.
        EXPECT_EQ(stored["counters"]["counter_post_created"], c.wholeRecord ? json(4) : json(3));
    }
}

// Three writes of different reach run in turn on the same rows, each starting from what the last
// one left: a list of rows, a single row, then the whole private node.
TEST_F(UsersCloudWrites, EachWriteReplacesTheChildrenItNamesAndKeepsTheOthers) {
    const auto row = [](const char* id, const char* status) {
        MyTD_User_Private_Conversation conversation;
        conversation.conversationId = id;
        conversation.status = status;
        return conversation;
    };
    const auto conversations = [&] { return cloud("users/" + me + "/private/conversations"); };
    // The key "extra" belongs to no record the phone sends, so its survival shows whether a row is
    // merged key by key or replaced as a whole.
    setCloud("users/" + me + "/private/conversations",
             {{"c1", {{"conversationId", "c1"}, {"status", "OPEN"}, {"extra", "kept?"}}},
              {"c2", {{"conversationId", "c2"}, {"status", "OPEN"}}}});

    // One row that exists and one that is new, with c1 left out: the list must change c2, create
    // c3 and not touch c1.
    MyTD_User_Private_Conversations some;
    some.elements = {row("c2", "LEFT"), row("c3", "PENDING")};
    ASSERT_FALSE(run([&](Completion done) { users().updateUserPrivateConversations(some, me, done); }).error);
    EXPECT_EQ(conversations()["c1"]["status"], "OPEN") << "rows not carried stay";
    EXPECT_EQ(conversations()["c2"]["status"], "LEFT");
    EXPECT_EQ(conversations()["c3"]["status"], "PENDING");

    ASSERT_FALSE(
        run([&](Completion done) { users().updateUserPrivateConversation(row("c1", "LEFT"), me, done); }).error);
    EXPECT_EQ(conversations()["c1"]["status"], "LEFT");
    EXPECT_EQ(conversations()["c1"]["extra"], "kept?") << "a row write replaces only the keys it carries";

    // By now the cloud holds c1, c2 and c3. The record carries only c3, so the other two must
    // disappear, unlike with the list write above.
    MyTD_User_Private whole;
    whole.conversations.elements = {row("c3", "OPEN")};
    ASSERT_FALSE(run([&](Completion done) { users().updateUserPrivate(whole, me, done); }).error);
    EXPECT_EQ(conversations().size(), 1u) << "the whole private node drops the rows the record lacks";
    EXPECT_EQ(conversations()["c3"]["status"], "OPEN");
}

TEST_F(UsersCloudWrites, TheSearchCopyIsLowerCaseAndTrimmedAndKeepsASpecializationNotGiven) {
    struct Case {
        const char* name;
        MyTD_User_Public_Details details;
        json expected;  // the keys checked
    };
    // Blanks, tabs and line breaks go from both ends only: " \tAnna Maria  \n" becomes "anna
    // maria", with its inner blank kept.
    MyTD_User_Public_Details blanks = details(" \tAnna Maria  \n");
    blanks.lastname = "DE ROSSI\r\n";
    blanks.city = "TORINO";
    blanks.affiliation = "  Ospedale ";
    // The specialization is an id that is looked up, not just put in lower case: this one ends in
    // the copy as "tutte".
    blanks.specialization = "GENERIC_ID";
    MyTD_User_Public_Details unknown = blanks;
    unknown.specialization = "NOT_IN_THE_TABLE";
    MyTD_User_Public_Details none = blanks;
    none.specialization = "";
    MyTD_User_Public_Details all = blanks;
    all.specialization = "ALL";
    // The order of the cases matters, because all write the same copy. The unknown id replaces
    // "tutte" with an empty text, the catch-all then writes "all", and the last case, which gives
    // no specialization, must find that "all" still there. An unknown id is thus written as empty,
    // whereas an empty one is not written.
    const Case cases[] = {
        {"blanks, capitals and line breaks",
         blanks,
         {{"firstname", "anna maria"},
          {"lastname", "de rossi"},
          {"city", "torino"},
          {"affiliation", "ospedale"},
          {"specialization", "tutte"}}},
        {"an id the table does not know", unknown, {{"specialization", ""}}},
        {"the catch-all", all, {{"specialization", "all"}}},
        {"no specialization keeps the one written before", none, {{"specialization", "all"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(run([&](Completion done) { users().updateUserSearch(c.details, me, done); }).error);
        const json copy = cloud("users_search/" + me);
        for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(copy[key], value) << key;
        EXPECT_EQ(copy["timestamp_update"], world_.world().nowMs());
        EXPECT_FALSE(copy.contains("email") || copy.contains("nickname") || copy.contains("image_url"));
    }
}

TEST_F(UsersCloudWrites, WithNothingStoredPresenceWritesOnlyTheTimeAndTheOtherWritesRefuse) {
    // A member signed in on a phone whose log-in start has not made the local records.
    const std::string bob = startPhone("b", "bob@example.com", /*withLocalRecords=*/false);
    // Phone "b" is current and online here, so the immediate generic error comes from the missing
    // local records and not from the connection.
    for (const auto& [name, write] : writesOfStoredRecords()) {
        SCOPED_TRACE(name);
        const Written answer = run(write);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.inCall);
        EXPECT_EQ(answer.error, generic());
    }
    EXPECT_EQ(cloud("users/" + bob), json(nullptr));
    EXPECT_EQ(cloud("users_search/" + bob), json(nullptr));

    // Presence needs only the signed-in user's id. Comparing bob's entire node shows that the time
    // is the one thing written, with no details or counters made up around it.
    users().setOnline();
    world_.drain();
    EXPECT_EQ(cloud("users/" + bob),
              (json{{"public", {{"status", {{"last_online_timestamp", world_.world().nowMs()}}}}}}));

    // Nobody signed in: nothing to write to, and the row writes refuse too.
    ASSERT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    MyTD_User_Private_Post post;
    post.postId = "p1";
    EXPECT_EQ(run([&](Completion c) { users().updateMyUserPrivatePost(post, c); }).error, generic());
    EXPECT_EQ(run([&](Completion c) { users().updateMyUserPrivateConversation({}, c); }).error, generic());
    // With no completion to ask, the log is where the refusal shows: without a signed-in user
    // there is no id to build the path from.
    users().setOnline();
    world_.drain();
    EXPECT_TRUE(log_.contains("MyTD_Users_NetworkManager:updateUserPublicStatus with error: Invalid key"));
}

// Ids become parts of a path, so one with a slash would name a different node and an empty one
// would leave the path of the parent. They are refused on the phone, before the write returns,
// with InvalidArgument and not the generic error.
TEST_F(UsersCloudWrites, AnIdThatIsNotOneKeyIsRefusedBeforeItReachesAPath) {
    MyTD_User_Private_Conversation bad;
    bad.conversationId = "c1/../c2";
    MyTD_User_Private_Post empty;
    MyTD_User_Private_Conversations rows;
    // A good row stands before the bad one. As the tree must stay unchanged, one bad id refuses
    // the whole list, and "fine" is not written either.
    rows.elements = {MyTD_User_Private_Conversation{}, bad};
    rows.elements.front().conversationId = "fine";
    const json before = tree();
    const std::vector<NamedWrite> writes = {
        {"a row id with a slash", [&](Completion c) { users().updateUserPrivateConversation(bad, me, c); }},
        {"an empty row id", [&](Completion c) { users().updateUserPrivatePost(empty, me, c); }},
        {"a bad id among rows", [&](Completion c) { users().updateUserPrivateConversations(rows, me, c); }},
        {"an empty user id", [&](Completion c) { users().updateUserPublicDetails(details("X"), "", c); }},
        {"another member's private node",
         [&](Completion c) { users().updateUserPrivateDetails({}, "bob/private", c); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const Written answer = run(write);
        EXPECT_TRUE(answer.inCall);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain, platform::cloud::kDatabaseErrorDomain);
        EXPECT_EQ(answer.error->code, static_cast<int>(platform::cloud::DatabaseError::InvalidArgument));
    }
    EXPECT_EQ(tree(), before);
}

TEST_F(UsersCloudWrites, TheRulesLetAMemberWriteOnlyItsOwnNodes) {
    // The second argument decides which node is written, although the details still carry ana's
    // id. The path is well formed, so the phone sends it and the server's rules refuse it: the
    // answer comes on the main queue with PermissionDenied, unlike the checks made on the phone.
    const Written other = run([&](Completion c) { users().updateUserPublicDetails(details("X"), "bob", c); });
    ASSERT_TRUE(other.error);
    EXPECT_EQ(other.error->code, static_cast<int>(platform::cloud::DatabaseError::PermissionDenied));
    EXPECT_EQ(other.queue, mainQueue());
    EXPECT_EQ(cloud("users/bob"), json(nullptr));
    EXPECT_EQ(cloud("users_search/bob"), json(nullptr)) << "its search copy is refused as well";
}

// Each call adds to the value in the cloud and does not overwrite it with a local one: the posts
// go from 4 to 5, and a counter that is not there yet counts from 0.
TEST_F(UsersCloudWrites, CountersAddTheirAmountToWhatTheNodeHolds) {
    setCloud("users/" + me + "/public/counters/counter_post_created", 4);
    // Two calls with no drain between them must both count, giving 2.
    users().addPublicMessageSent();
    users().addPublicMessageSent();
    users().addPublicPostCreated();
    users().addPublicLivestreaming(90);
    users().addPrivateMessageSent();
    users().addPrivateConversationCreated();
    // A negative amount is added as it is: from nothing, -30 gives -30, with no floor at 0.
    users().addPrivateLivestreaming(-30);
    world_.drain();
    // The whole counters node is compared, here and for the private one, so a call that also
    // created some other counter would fail the test.
    EXPECT_EQ(cloud("users/" + me + "/public/counters"), (json{{"counter_public_messages_sent", 2},
                                                               {"counter_post_created", 5},
                                                               {"counter_public_livestreaming_seconds", 90}}));
    EXPECT_EQ(cloud("users/" + me + "/private/counters"), (json{{"counter_private_messages_sent", 1},
                                                                {"counter_private_conversation_created", 1},
                                                                {"counter_private_livestreaming_seconds", -30}}));
}

}  // namespace
}  // namespace tandivo::test
