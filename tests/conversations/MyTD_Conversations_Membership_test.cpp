// Membership through the conversations manager on the members' own phones: invitations into mailboxes,
// joining, leaving, the temporary follow of a public discussion, the administrator and the details, as the
// cloud (under the application's rules) and each phone's store end up.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_PushManager.h"
#include "platform/cloud/storage/server.h"
#include "tests/conversations/membership_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using DetailsAnswer = test::Answered<MyTD_Conversation_Details>;

// A test acts as one phone at a time: use() switches phones, and conversations(), logged() and
// conversationTable() then belong to the member on that phone. cloud(), mailbox() and cloudRow()
// look at the server's side, so a check can compare what a phone stored with what reached the
// cloud.
class MyTD_Conversations_MembershipTest : public test::MembershipTest {
protected:
    // Reads the topics anew at each call; a conversation's topic carries the conversation id as
    // its name.
    bool subscribed(const std::string& topic) {
        const auto topics = conversationTopics();
        return std::find(topics.begin(), topics.end(), topic) != topics.end();
    }
    // Bob, invited by ana to g, on his phone (made current).
    void bobInvited() {
        // The group is made on the current phone, so this has to run while that is still ana's.
        // Callers go on as bob and need use("A") to act for ana again.
        const MyTD_Conversation group = createGroup();
        ASSERT_FALSE(run([&](auto done) { conversations().inviteUser(bob_, group, done); }).error);
        use("B");
    }
};

TEST_F(MyTD_Conversations_MembershipTest, InvitingWritesPendingEntriesThenOneInvitationInEachMailbox) {
    const MyTD_Conversation group = createGroup();
    const test::Written invited = run([&](auto done) { conversations().inviteUsers({bob_, carl_}, group, done); });
    // The answer comes inside the call itself, so the empty error below tells nothing about the
    // writes; the entries and mailboxes are checked one by one for that reason.
    EXPECT_TRUE(invited.inCall) << "answered before any of its writes";
    EXPECT_FALSE(invited.error);

    const auto stored = conversationTable().getConversationById("g");
    for (const std::string& userId : {bob_, carl_}) {
        SCOPED_TRACE(userId);
        const nlohmann::json entry = cloud(memberPath("g", userId));
        EXPECT_EQ(entry["status"], "PENDING");
        EXPECT_TRUE(isServerTime(entry["timestamp_invited"]));
        EXPECT_TRUE(isServerTime(entry["timestamp_status_update"]));
        ASSERT_TRUE(stored->users.getUserById(userId));
        EXPECT_EQ(stored->users.getUserById(userId)->status, "PENDING");

        const nlohmann::json invitations = mailbox(userId);
        ASSERT_EQ(invitations.size(), 1u);
        const std::string key = invitations.begin().key();
        const nlohmann::json& details = invitations.begin().value()["details"];
        EXPECT_EQ(key.size(), 20u) << "a generated key";
        EXPECT_EQ(details["invitationId"], key);
        EXPECT_EQ(details["conversationId"], "g");
        EXPECT_EQ(details["invited_UserId"], userId);
        EXPECT_EQ(details["invited_by_UserId"], ana_);
        EXPECT_EQ(details["status"], "PENDING");
        EXPECT_TRUE(isServerTime(details["timestamp_creation"]));
    }
    EXPECT_EQ(stored->users.getUserById(ana_)->status, "ACTIVE");
}

TEST_F(MyTD_Conversations_MembershipTest, AnActiveMemberIsLeftAloneOneWhoLeftIsInvitedAgainANonAdministratorIsRefused) {
    MyTD_Conversation group = createGroup();
    setMember("g", bob_, "ACTIVE");
    setMember("g", carl_, "LEFT");
    world_.drain();
    // The copy from createGroup() was taken before bob and carl had entries, and inviteUser goes
    // by the conversation it is given. It is read again so that bob is ACTIVE in it and carl LEFT.
    group = conversationTable().getConversationById("g").value_or(group);
    ASSERT_TRUE(group.users.getUserById(carl_)) << "delivered by ana's member listeners";

    const test::Written active = run([&](auto done) { conversations().inviteUser(bob_, group, done); });
    // Inviting an active member counts as done, not as failed: no error, his entry still ACTIVE
    // and no mailbox node at all.
    EXPECT_FALSE(active.error);
    EXPECT_EQ(memberStatus("g", bob_), "ACTIVE");
    EXPECT_TRUE(mailbox(bob_).is_null());

    const test::Written again = run([&](auto done) { conversations().inviteUser(carl_, group, done); });
    EXPECT_FALSE(again.error) << again.error->text();
    EXPECT_EQ(memberStatus("g", carl_), "PENDING");
    EXPECT_EQ(mailbox(carl_).size(), 1u);

    // Bob is active but does not administer: the rules refuse his member write, so no invitation goes out.
    const std::string dan = startPhone("D", "dan@example.com");
    use("B");
    // Bob's own look-up supplies the conversation, so that the refusal comes from the server's
    // rules and not from a record in which he is missing.
    const MyTD_Conversation seen = lookUp("g").answer.value.value_or(group);
    ASSERT_TRUE(seen.users.getUserById(bob_));
    const test::Written refused = run([&](auto done) { conversations().inviteUser(dan, seen, done); });
    EXPECT_TRUE(isGeneric(refused.error));
    EXPECT_TRUE(cloud(memberPath("g", dan)).is_null());
    EXPECT_TRUE(mailbox(dan).is_null());

    // A user id becomes one key in the path of the member entry. The slash in "a/b" would split it
    // into two levels, so such an id is answered with an error.
    const test::Written badId = run([&](auto done) { conversations().inviteUser("a/b", seen, done); });
    EXPECT_TRUE(isGeneric(badId.error));
}

TEST_F(MyTD_Conversations_MembershipTest, JoiningOpensTheRowActivatesTheEntryAndStartsSyncMessageAndTopic) {
    bobInvited();
    // The arguments are the conversation, the time of the invitation and whether to update the
    // member entry. The time is kept as handed in for a private group: 1234 goes in and 1234 is
    // stored in the row.
    const test::Written joined = run([&](auto done) { conversations().joinConversation("g", 1234, true, done); });
    ASSERT_FALSE(joined.error) << joined.error->text();

    const auto row = logged().getUserLoggedPrivateConversation("g");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "OPEN");
    EXPECT_EQ(row->status_notifications, "ENABLED");
    EXPECT_EQ(row->timestamp_invited, 1234);
    EXPECT_EQ(row->conversation_type, "PRIVATE_GROUP");
    EXPECT_EQ(cloudRow(bob_, "g")["status"], "OPEN");
    const nlohmann::json entry = cloud(memberPath("g", bob_));
    EXPECT_EQ(entry["status"], "ACTIVE");
    EXPECT_TRUE(isServerTime(entry["timestamp_joined"]));
    EXPECT_TRUE(messageSync("g"));
    // One message as user id, kind and text, the text saying in Italian that bob takes part.
    // Comparing the whole list also shows that the join is announced once.
    EXPECT_EQ(cloudMessages("g"), std::vector<std::string>{bob_ + ":SYSTEM:Bob Bianchi partecipa alla conversazione"});
    EXPECT_TRUE(subscribed("g"));

    // A public group: invited when joined, no entry and no message.
    sharePublicGroup();
    // The member update is asked for with true here too, yet a public group gets no entry. The
    // time 5 is dropped as well: the row's invitation time equals its joining time.
    const test::Written pub = run([&](auto done) { conversations().joinConversation("pub", 5, true, done); });
    ASSERT_FALSE(pub.error) << pub.error->text();
    const auto pubRow = logged().getUserLoggedPrivateConversation("pub");
    EXPECT_EQ(pubRow->status, "OPEN");
    EXPECT_EQ(pubRow->timestamp_invited, pubRow->timestamp_joined);
    EXPECT_NE(pubRow->timestamp_invited, 5);
    EXPECT_TRUE(cloud(memberPath("pub", bob_)).is_null());
    EXPECT_TRUE(cloudMessages("pub").empty());
    EXPECT_TRUE(messageSync("pub"));

    // No conversation to join: nothing written.
    const test::Written missing = run([&](auto done) { conversations().joinConversation("none", 5, true, done); });
    EXPECT_TRUE(isGeneric(missing.error));
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation("none"));
    EXPECT_TRUE(cloudRow(bob_, "none").is_null());
}

// Within one server millisecond (the clock does not move) bob joins ana's group, his phone stores its members
// and he logs out; ana then invites carl. Bob's next log-in follows the group again from the newest member
// change it stores, that very millisecond: carl's entry arrives and is announced once; the entries stored as
// they stand are not announced again.
TEST_F(MyTD_Conversations_MembershipTest, AMemberEntryOfTheNewestStoredMillisecondArrivesAtTheNextLogIn) {
    bobInvited();
    ASSERT_FALSE(run([&](auto done) { conversations().joinConversation("g", 1234, true, done); }).error);
    // Read before bob logs out: it fixes what his store held before the gap, and later serves as
    // the conversation ana invites carl to.
    const auto joined = conversationTable().getConversationById("g");
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->users.getUserById(bob_)->status, "ACTIVE");
    ASSERT_FALSE(joined->users.getUserById(carl_));
    logOut();

    use("A");
    ASSERT_FALSE(run([&](auto done) { conversations().inviteUser(carl_, *joined, done); }).error);
    const auto changedAt = [&](const std::string& userId) {
        return cloud(memberPath("g", userId))["timestamp_status_update"];
    };
    // The test depends on equal times. Say both changes carry time T: bob's store ends at T, and a
    // listener starting after T would skip carl's entry, while one starting at T gets it. With a
    // later time for carl the test would pass either way.
    ASSERT_EQ(changedAt(carl_), changedAt(bob_)) << "one server millisecond";

    use("B");
    // Takes away the events gathered up to now, so that the count at the end covers the new log-in
    // alone.
    takeEvents("");
    logInAgain("bob@example.com");
    const auto stored = conversationTable().getConversationById("g");
    ASSERT_TRUE(stored->users.getUserById(carl_)) << "carl's entry reached bob's phone";
    EXPECT_EQ(stored->users.getUserById(carl_)->status, "PENDING");
    EXPECT_EQ(stored->users.getUserById(bob_)->status, "ACTIVE");
    // Starting at that same millisecond can bring back entries already stored; these count as
    // unchanged, and carl's entry accounts for the single event.
    EXPECT_EQ(eventsOn("B", MyTD_EVENT_CONVERSATION_UPDATED_USERS).size(), 1u);
}

TEST_F(MyTD_Conversations_MembershipTest, JoiningWithMemberUpdateWithoutOwnEntryLeavesTheRowOpenAndAnswersTheError) {
    // With administration DISABLED the active members administer the group, but carl has no entry
    // at all, so there is nothing of his that a join could activate.
    createGroup("open", "DISABLED");
    use("C");
    // Carl reads the group as its members are stored: ana alone (a public reading would need its type).
    conversationTable().insertUpdateConversation(
        "open", {{"details", {{"conversationId", "open"}, {"conversation_type", "PRIVATE_GROUP"}}}});
    // The row is opened first, then the member entry is tried and refused, and the error ends the
    // join there: the row stays open, and the message, which comes after the entry, is not
    // written.
    const test::Written joined = run([&](auto done) { conversations().joinConversation("open", 7, true, done); });
    EXPECT_TRUE(isGeneric(joined.error));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("open")->status, "OPEN");
    EXPECT_TRUE(cloud(memberPath("open", carl_)).is_null());
    EXPECT_TRUE(cloudMessages("open").empty());
}

TEST_F(MyTD_Conversations_MembershipTest, LeavingWritesTheLeftMessageBeforeTheEntryAndKeepsListeningToTheGroup) {
    bobInvited();
    ASSERT_FALSE(run([&](auto done) { conversations().joinConversation("g", 1, true, done); }).error);
    const test::Written left = run([&](auto done) { conversations().leaveConversation("g", done); });
    ASSERT_FALSE(left.error) << left.error->text();

    EXPECT_EQ(logged().getUserLoggedPrivateConversation("g")->status, "LEFT");
    EXPECT_EQ(cloudRow(bob_, "g")["status"], "LEFT");
    // The rules refuse messages of a member who left: the message is there, so it was written first.
    const auto messages = cloudMessages("g");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], bob_ + ":SYSTEM:Bob Bianchi ha lasciato la conversazione");
    EXPECT_EQ(memberStatus("g", bob_), "LEFT");
    // The topic and the message sync end with the membership, while the group's listeners are set
    // up again. The two are separate: a stopped message sync does not mean that the listeners are
    // gone.
    EXPECT_FALSE(subscribed("g"));
    EXPECT_FALSE(messageSync("g"));
    EXPECT_EQ(listeners("g"), allThree()) << "looked up again after the detach";

    // A public group: no entry, no message.
    sharePublicGroup();
    ASSERT_FALSE(run([&](auto done) { conversations().joinConversation("pub", 1, false, done); }).error);
    ASSERT_FALSE(run([&](auto done) { conversations().leaveConversation("pub", done); }).error);
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("pub")->status, "LEFT");
    EXPECT_TRUE(cloud(memberPath("pub", bob_)).is_null());
    EXPECT_TRUE(cloudMessages("pub").empty());
    EXPECT_FALSE(messageSync("pub"));
    // Unlike the private group above, a public group is not looked up again after leaving, so no
    // listener remains.
    EXPECT_TRUE(listeners("pub").empty());

    // Without a row or a stored conversation there is nothing to leave.
    storeConversation("stored-only", "PRIVATE_GROUP", 0, 0, false);
    // The first id has a stored conversation but no row, the second has neither. In both cases the
    // failed leave must not create the row it looked for.
    for (const char* id : {"stored-only", "unknown"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(isGeneric(run([&](auto done) { conversations().leaveConversation(id, done); }).error));
        EXPECT_TRUE(cloudRow(bob_, id).is_null());
    }
}

TEST_F(MyTD_Conversations_MembershipTest, ATemporaryFollowSyncsAPublicGroupWithoutJoiningAndItsEndStopsEverything) {
    bobInvited();
    sharePublicGroup();
    const test::Written followed = run([&](auto done) { conversations().joinTempPublicConversation("pub", done); });
    ASSERT_FALSE(followed.error) << followed.error->text();
    auto row = logged().getUserLoggedPrivateConversation("pub");
    // The row says LEFT although the sync runs: a temporary follow is no membership, so the status
    // cannot tell whether messages are being followed.
    EXPECT_EQ(row->status, "LEFT");
    EXPECT_EQ(row->status_notifications, "DISABLED");
    EXPECT_EQ(row->conversation_type, "PUBLIC_GROUP");
    EXPECT_GT(row->timestamp_joined, 0);
    EXPECT_EQ(cloudRow(bob_, "pub")["status_notifications"], "DISABLED");
    EXPECT_TRUE(messageSync("pub"));
    EXPECT_EQ(listeners("pub"), allThree());
    EXPECT_TRUE(cloud(memberPath("pub", bob_)).is_null());
    EXPECT_FALSE(subscribed("pub"));

    // Over a followed row.
    saveRow("pub", "OPEN", "ENABLED", "PUBLIC_GROUP");
    // A joined row, OPEN with notifications ENABLED, is turned into LEFT and DISABLED, just as
    // when there was no row: the temporary follow overwrites what it finds.
    ASSERT_FALSE(run([&](auto done) { conversations().joinTempPublicConversation("pub", done); }).error);
    row = logged().getUserLoggedPrivateConversation("pub");
    EXPECT_EQ(row->status, "LEFT");
    EXPECT_EQ(row->status_notifications, "DISABLED");

    // Not a public group: nothing written.
    const test::Written refused = run([&](auto done) { conversations().joinTempPublicConversation("g", done); });
    EXPECT_TRUE(isGeneric(refused.error));
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation("g"));
    EXPECT_TRUE(cloudRow(bob_, "g").is_null());
    EXPECT_FALSE(messageSync("g"));

    // The temporary follow takes no topic itself, so one is registered by hand; otherwise the
    // check that the end removes it would hold without a topic having been removed.
    MyTandivo::pushManager().registerForPushChannel("pub");
    world_.drain();
    const test::Written ended = run([&](auto done) { conversations().leaveTempPublicConversation("pub", done); });
    ASSERT_FALSE(ended.error) << ended.error->text();
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("pub")->status, "LEFT");
    EXPECT_FALSE(messageSync("pub"));
    EXPECT_TRUE(listeners("pub").empty());
    EXPECT_FALSE(subscribed("pub"));
    EXPECT_TRUE(isGeneric(run([&](auto done) { conversations().leaveTempPublicConversation("g", done); }).error))
        << "no row to end";
}

TEST_F(MyTD_Conversations_MembershipTest, DetailsWithAPictureUploadThumbnailThenPictureAndARefusedUploadKeepsThem) {
    const MyTD_Conversation group = createGroup();
    // Collects the paths in the order in which the server stores the files, which the check of
    // thumbnail before picture relies on. The observer writes into this vector by reference, so it
    // is declared before the observer and outlives it.
    std::vector<std::string> stored;
    auto& storage = world_.world().shared<platform::cloud::StorageServer>();
    auto observed = storage.observeFiles("test_marsek/conversations/g/details", [&](const auto& change) {
        stored.push_back(change.metadata.path);
    });
    ASSERT_TRUE(observed.ok());

    MyTD_Conversation_Details details = group.details;
    details.name = "Ward 5";
    // The old time is read first and the clock then moved on by 1000. The clock stands still
    // otherwise, and the new server time could equal the old one, failing the check for a greater
    // time.
    const int64_t before = cloud("conversations/g/info/details/timestamp_update").get<int64_t>();
    world_.advance(1000);
    DetailsAnswer updated;
    conversations().updateConversation(details, platform::Bytes{1, 2, 3}, platform::Bytes{4, 5},
                                       updated.completion());
    world_.drain();
    ASSERT_FALSE(updated.error) << updated.error->text();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0].find("/thumbnail/"), std::string::npos) << stored[0];
    EXPECT_NE(stored[1].find("/image/"), std::string::npos) << stored[1];
    const nlohmann::json written = cloud("conversations/g/info/details");
    EXPECT_EQ(written["name"], "Ward 5");
    // The answered details already hold the addresses of the uploaded files, the same ones as in
    // the cloud, so a caller needs no second reading to get them.
    EXPECT_FALSE(updated.value->image_url.empty());
    EXPECT_EQ(written["image_url"], updated.value->image_url);
    EXPECT_EQ(written["thumbnail_url"], updated.value->thumbnail_url);
    EXPECT_GT(written["timestamp_update"].get<int64_t>(), before);
    const auto media = MyTandivo::dataManager().mediaManager()->getMedia(MyTD_Media_Manager::getConversation_MediaId("g"));
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->isDataValid());
    EXPECT_TRUE(media->isThumbnailValid());

    // From here on the storage server refuses writes and still allows reads. The conversation's
    // details are kept apart from the files, so the rename can succeed while the uploads fail.
    ASSERT_FALSE(storage.setRules(nlohmann::json{{"rules", {{".read", true}, {".write", false}}}}));
    // Starts from the answered details, so that this write carries the addresses of the first
    // upload; the older record was made before they existed.
    MyTD_Conversation_Details renamed = *updated.value;
    renamed.name = "Ward 6";
    DetailsAnswer refused;
    conversations().updateConversation(renamed, platform::Bytes{7}, platform::Bytes{8}, refused.completion());
    world_.drain();
    // Two uploads and a details write stand behind this call, yet the caller must get a single
    // answer.
    EXPECT_EQ(refused.calls, 1);
    EXPECT_TRUE(refused.error) << "the upload's error is answered";
    EXPECT_EQ(cloud("conversations/g/info/details/name"), "Ward 6") << "the other details are written";
    EXPECT_EQ(cloud("conversations/g/info/details/image_url"), written["image_url"]);
    EXPECT_EQ(conversationTable().getConversationById("g")->details.thumbnail_url, updated.value->thumbnail_url);
}

TEST_F(MyTD_Conversations_MembershipTest, TheChangeOfAdministratorAnswersTheConversationAsStoredAfterTheWrite) {
    createGroup();
    setMember("g", bob_, "ACTIVE");
    world_.drain();
    test::ConversationAnswer changed;
    conversations().changeAdminOfConversation("g", bob_, changed.completion());
    world_.drain();
    ASSERT_FALSE(changed.error) << changed.error->text();
    EXPECT_EQ(changed.value->details.adminId, bob_);
    EXPECT_TRUE(changed.value->users.getUserById(bob_)) << "the stored record, with its members";
    EXPECT_EQ(cloud("conversations/g/info/details/adminId"), bob_);

    // Ana no longer administers: her second change is refused, and nothing is stored.
    test::ConversationAnswer refused;
    // This is still ana's phone. adminId now names bob, so the server refuses her, and her store
    // must keep bob rather than the value she tried to set.
    conversations().changeAdminOfConversation("g", ana_, refused.completion());
    world_.drain();
    EXPECT_EQ(refused.calls, 1);
    EXPECT_TRUE(isGeneric(refused.error));
    EXPECT_EQ(conversationTable().getConversationById("g")->details.adminId, bob_);

    test::ConversationAnswer notStored;
    conversations().changeAdminOfConversation("elsewhere", bob_, notStored.completion());
    world_.drain();
    EXPECT_EQ(notStored.calls, 1);
    EXPECT_TRUE(isGeneric(notStored.error));
    EXPECT_TRUE(cloud("conversations/elsewhere").is_null());
}

TEST_F(MyTD_Conversations_MembershipTest, OfflineEachOperationAnswersAsItsFailureSaysAndKeepsWhatItStoredFirst) {
    const MyTD_Conversation group = createGroup();
    sharePublicGroup();
    // The public group is fetched while there is a connection, so that the offline join below
    // fails at its write and not for want of a stored conversation.
    lookUp("pub");

    setOnline(false);
    const test::Written invite = run([&](auto done) { conversations().inviteUser(bob_, group, done); });
    EXPECT_TRUE(isGeneric(invite.error));
    // The entry is stored on the phone before the cloud has accepted it, so bob is PENDING here,
    // and the failure does not take that back.
    EXPECT_EQ(conversationTable().getConversationById("g")->users.getUserById(bob_)->status, "PENDING");
    DetailsAnswer details;
    MyTD_Conversation_Details renamed = group.details;
    renamed.name = "Offline";
    conversations().updateConversation(renamed, details.completion());
    test::ConversationAnswer admin;
    conversations().changeAdminOfConversation("g", bob_, admin.completion());
    world_.drain();
    EXPECT_TRUE(isGeneric(details.error));
    EXPECT_TRUE(isGeneric(admin.error));
    // Details and administrator go the other way round: the store changes after the cloud has
    // accepted the write, so name and adminId are still the old ones.
    EXPECT_EQ(conversationTable().getConversationById("g")->details.name, "Ward 3");
    EXPECT_EQ(conversationTable().getConversationById("g")->details.adminId, ana_);

    // Joining answers the error and starts nothing; the row stays "OPEN" for the next log-in start.
    const test::Written join = run([&](auto done) { conversations().joinConversation("pub", 0, false, done); });
    EXPECT_TRUE(isGeneric(join.error));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("pub")->status, "OPEN");
    EXPECT_FALSE(messageSync("pub"));
    EXPECT_FALSE(subscribed("pub"));

    const test::Written leave = run([&](auto done) { conversations().leaveConversation("pub", done); });
    EXPECT_TRUE(isGeneric(leave.error));
    // The row is set to LEFT on the phone before its cloud write fails, and it stays so.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("pub")->status, "LEFT");

    // The temporary follow goes on whatever the row write answered.
    const test::Written follow = run([&](auto done) { conversations().joinTempPublicConversation("pub", done); });
    EXPECT_FALSE(follow.error);
    EXPECT_TRUE(messageSync("pub"));
    // Unlike the start, the end depends on its row write: with the error, the sync is left
    // running.
    const test::Written end = run([&](auto done) { conversations().leaveTempPublicConversation("pub", done); });
    EXPECT_TRUE(isGeneric(end.error));
    EXPECT_TRUE(messageSync("pub")) << "the failed end stops nothing";

    setOnline(true);
    // Coming back online does not send the failed writes afterwards: bob has no entry and no
    // invitation, ana no row for "pub", and the name is unchanged. What the phone stored ahead
    // stays on the phone alone.
    EXPECT_TRUE(cloud(memberPath("g", bob_)).is_null());
    EXPECT_TRUE(mailbox(bob_).is_null());
    EXPECT_TRUE(cloudRow(ana_, "pub").is_null());
    EXPECT_EQ(cloud("conversations/g/info/details/name"), "Ward 3");
}

}  // namespace
}  // namespace tandivo
