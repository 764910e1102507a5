// The member's mailbox on their own phones: the log-in start's sentinel, listeners and topic (also after an
// offline start), what each arriving invitation prepares, and the answers (accept, reject).
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "tests/conversations/membership_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

// Several simulated phones share one cloud, and use() picks the phone that the managers, listeners
// and events refer to until the next use(). The order of those switches is therefore part of each
// test: a check made before switching back looks at the wrong phone.
class MyTD_Invitations_MailboxTest : public test::MembershipTest {
protected:
    // The mailbox listeners the current phone recorded, as "ADDED" / "UPDATE".
    std::vector<std::string> mailboxListeners() {
        std::vector<std::string> found;
        for (const MyTD_NetworkData_Handler& entry : invitationsCloud().handlers().entries()) {
            found.push_back(entry.handlerType == MyTD_HANDLER_TYPE_ADDED ? "ADDED" : "UPDATE");
        }
        // Sorting makes the comparison independent of the order of attachment. Duplicates are
        // kept, so a listener attached twice shows up as an extra entry.
        std::sort(found.begin(), found.end());
        return found;
    }
    bool subscribed(const std::string& topic) {
        // The push server is asked, not the phone, so this is true just when the subscription has
        // really arrived there.
        const auto topics = world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name());
        return std::find(topics.begin(), topics.end(), topic) != topics.end();
    }
    // An invitation node in a mailbox, past the rules.
    void deliver(const std::string& owner, const std::string& key, const std::string& conversationId,
                 const std::string& status, int64_t created, const std::string& invitationId = "",
                 const std::string& invited = "") {
        // With the last two arguments left empty the node is consistent: its identifier is the key
        // and its invited member the mailbox owner. Giving either one forges a mismatch, such as
        // key "k6" holding the identifier "other". The time is a plain number, so a test can place
        // an arrival exactly before or after another.
        setCloud("mailbox/" + owner + "/invitations/" + key,
                 {{"details",
                   {{"invitationId", invitationId.empty() ? key : invitationId},
                    {"conversationId", conversationId},
                    {"invited_UserId", invited.empty() ? owner : invited},
                    {"invited_by_UserId", ana_},
                    {"status", status},
                    {"timestamp_creation", created}}}});
    }
    std::vector<std::string> addedKeys() {
        std::vector<std::string> keys;
        // Taking the events also removes them, so each call reports what was announced since the
        // previous take. An event without an identifier appears as an empty string and fails the
        // comparison.
        for (const Event& event : takeEvents(MyTD_EVENT_INVITATION_ADDED)) {
            keys.push_back(event.userInfo.value(MyTD_EVENT_USERINFO_INVITATION_ID, ""));
        }
        return keys;
    }
    // Ana's group g with an invitation for bob, heard by bob's phone after its log-in start; bob's phone
    // stays current. Answers his pending invitation.
    MyTD_Invitation bobsInvitation() {
        const MyTD_Conversation group = createGroup();
        // Bob's listeners must be running before ana invites him, so that the invitation comes in
        // as a live arrival.
        use("B");
        runLoginStart();
        use("A");
        EXPECT_FALSE(run([&](auto done) { conversations().inviteUser(bob_, group, done); }).error);
        use("B");
        const auto pending = invitations().getAllPendingInvitations();
        EXPECT_EQ(pending.size(), 1u);
        // EXPECT does not stop the helper when nothing is pending, and ASSERT cannot be used in a
        // function that returns a value, so the empty list is handled here before it is indexed.
        return pending.empty() ? MyTD_Invitation{} : pending[0];
    }
    MyTD_Invitations_DBManager& invitationTable() { return *MyTandivo::dbManager().invitationsDBManager(); }
};

TEST_F(MyTD_Invitations_MailboxTest, TheLogInStartWritesTheSentinelThenListensFromTheNewestStoredAndSubscribes) {
    use("B");
    // Stored up to 5000: one created at 5000 exactly is not delivered again, one at 5001 is.
    invitationTable().insertUpdateInvitation("k5000", {{"details",
                                                        {{"invitationId", "k5000"},
                                                         {"invited_UserId", bob_},
                                                         {"status", "ACCEPTED"},
                                                         {"timestamp_creation", 5000}}}});
    // k5000 is in the cloud as well as in the store, so its absence from the announced keys shows
    // that a stored invitation is not announced a second time. Both nodes are ACCEPTED, which
    // keeps the pending list empty.
    deliver(bob_, "k5000", "g", "ACCEPTED", 5000);
    deliver(bob_, "k5001", "g", "ACCEPTED", 5001);
    // Events raised by the setup are dropped, so that the check below sees those of the log-in
    // start alone.
    takeEvents("");
    runLoginStart();

    // The sentinel is REJECTED with time 0, so it can neither count as pending nor raise the
    // newest time. The whole node is compared, which pins its empty conversation and inviter too.
    EXPECT_EQ(mailbox(bob_)["___INITIALIZATION___"],
              (nlohmann::json{{"details",
                               {{"invitationId", "___INITIALIZATION___"},
                                {"conversationId", ""},
                                {"invited_UserId", bob_},
                                {"invited_by_UserId", ""},
                                {"status", "REJECTED"},
                                {"timestamp_creation", 0}}}}));
    EXPECT_EQ(mailboxListeners(), (std::vector<std::string>{"ADDED", "UPDATE"}));
    EXPECT_TRUE(subscribed("invitations_" + bob_));
    EXPECT_EQ(addedKeys(), std::vector<std::string>{"k5001"});
    EXPECT_TRUE(invitations().getAllPendingInvitations().empty());
    EXPECT_FALSE(invitations().getInvitation("___INITIALIZATION___")) << "the sentinel never reaches the store";

    // Handles are compared instead of a count, because a listener detached and attached anew would
    // leave the count at 2 and go unnoticed.
    const auto handles = [&] {
        std::vector<platform::cloud::ObserverHandle> list;
        for (const auto& entry : invitationsCloud().handlers().entries()) list.push_back(entry.handler);
        return list;
    };
    const auto first = handles();
    runLoginStart();
    EXPECT_EQ(handles(), first) << "a second start attaches nothing";
}

// Ana invites bob to two groups within one server millisecond (the clock does not move): bob's phone stores
// the first invitation, then he logs out; the second is written while he is away and arrives at his next
// log-in, and the first, which the mailbox listener delivers again with it, is not announced again.
TEST_F(MyTD_Invitations_MailboxTest, AnInvitationOfTheNewestStoredMillisecondArrivesAtTheNextLogIn) {
    const MyTD_Conversation first = createGroup("g1");
    const MyTD_Conversation second = createGroup("g2");
    use("B");
    runLoginStart();
    use("A");
    ASSERT_FALSE(run([&](auto done) { conversations().inviteUser(bob_, first, done); }).error);
    use("B");
    ASSERT_EQ(invitations().getAllPendingInvitations().size(), 1u);
    // Bob has to be logged out before the second invitation is written; otherwise his running
    // listener would store it and the next log-in would have nothing left to find.
    logOut();

    use("A");
    ASSERT_FALSE(run([&](auto done) { conversations().inviteUser(bob_, second, done); }).error);
    // Invitation keys are not known in advance, so each is looked up through the conversation it
    // invites to. The sentinel is skipped since its empty conversation and zero time would spoil
    // both collections.
    std::map<std::string, std::string> keyOf;  // conversation id -> invitation key
    std::set<nlohmann::json> createdAt;
    const nlohmann::json box = mailbox(bob_);
    for (const auto& [key, node] : box.items()) {
        if (key == "___INITIALIZATION___") continue;
        keyOf[node["details"]["conversationId"].get<std::string>()] = key;
        createdAt.insert(node["details"]["timestamp_creation"]);
    }
    ASSERT_EQ(keyOf.size(), 2u);
    // This guards the premise. If the two times differed, the test would pass without ever
    // touching the tie it is about.
    ASSERT_EQ(createdAt.size(), 1u) << "one server millisecond";

    use("B");
    takeEvents("");
    logInAgain("bob@example.com");
    // Both invitations carry the same time T, and T is also the newest time stored. A listener
    // starting at T + 1 would miss g2 for good, so it has to start at T and leave out what is
    // already stored, which is g1.
    EXPECT_EQ(addedKeys(), std::vector<std::string>{keyOf["g2"]});
    std::set<std::string> pending;
    for (const MyTD_Invitation& invitation : invitations().getAllPendingInvitations()) {
        pending.insert(invitation.details.conversationId);
    }
    // The first invitation is still pending after the log-out and log-in, and the second has
    // joined it.
    EXPECT_EQ(pending, (std::set<std::string>{"g1", "g2"}));
}

TEST_F(MyTD_Invitations_MailboxTest, AnOfflineStartListensOnceTheDeviceIsConnectedAgain) {
    use("B");
    setOnline(false);
    // As a launch answered from the local cache reaches it.
    invitations().initializeInvitation();
    world_.drain();
    // While offline none of the three steps has taken effect: no sentinel in the cloud, no
    // listener, no topic.
    EXPECT_TRUE(mailbox(bob_).is_null());
    EXPECT_TRUE(mailboxListeners().empty());
    EXPECT_FALSE(subscribed("invitations_" + bob_));
    // initializeInvitation is not called again, so the reconnection by itself has to finish the
    // start that was held back.
    setOnline(true);
    EXPECT_EQ(mailbox(bob_)["___INITIALIZATION___"]["details"]["status"], "REJECTED");
    EXPECT_EQ(mailboxListeners(), (std::vector<std::string>{"ADDED", "UPDATE"}));
    EXPECT_TRUE(subscribed("invitations_" + bob_));

    // Once listening, another reconnection starts nothing new.
    const size_t listening = invitationsCloud().handlers().entries().size();
    // A further loss and return of the connection must leave the two listeners as they are; a
    // start repeated on each reconnection would deliver every arrival twice.
    setOnline(false);
    setOnline(true);
    EXPECT_EQ(invitationsCloud().handlers().entries().size(), listening);
}

TEST_F(MyTD_Invitations_MailboxTest, EachArrivalPreparesTheRowItsStatusAndConversationCallFor) {
    // The three conversations differ in what bob can do with them: "g" lists him as pending,
    // "open" also has a row on his phone, and "theirs" has ana as its sole member, so bob cannot
    // read it.
    createGroup("g");
    setMember("g", bob_, "PENDING");
    createGroup("open");
    setMember("open", bob_, "PENDING");
    shareConversation("theirs", "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    use("B");
    // OPEN and ENABLED both differ from what a newly prepared row gets, so an arrival that
    // overwrote this row would be noticed.
    saveRow("open", "OPEN", "ENABLED");
    runLoginStart();
    takeEvents("");

    // The two expectations are independent: stored covers the event and the invitation itself,
    // rowStatus the member's conversation row. k4 is stored and announced although no row can be
    // prepared for it.
    struct Case {
        const char* name;
        std::string key;
        std::string conversationId;
        std::string status;
        std::string invitationId;  // "" : the key
        std::string invited;       // "" : bob
        bool stored;
        std::optional<std::string> rowStatus;  // none: no row
    };
    const std::vector<Case> cases = {
        {"pending, conversation never seen", "k1", "g", "PENDING", "", "", true, "PENDING"},
        {"an old accepted one", "k2", "g2", "ACCEPTED", "", "", true, std::nullopt},
        {"pending for a followed conversation", "k3", "open", "PENDING", "", "", true, "OPEN"},
        {"pending, conversation missing", "k4", "gone", "PENDING", "", "", true, std::nullopt},
        {"pending, conversation unreadable", "k5", "theirs", "PENDING", "", "", true, std::nullopt},
        {"forged id", "k6", "f1", "PENDING", "other", "", false, std::nullopt},
        {"forged invited member", "k7", "f2", "PENDING", "", carl_, false, std::nullopt},
    };
    // The first case gets 7001 and the last 7007. Every delivery is newer than the one before, and
    // a row's timestamp_invited tells which arrival wrote it.
    int64_t created = 7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(bob_, c.key, c.conversationId, c.status, ++created, c.invitationId, c.invited);
        world_.drain();
        EXPECT_EQ(addedKeys(), c.stored ? std::vector<std::string>{c.key} : std::vector<std::string>{});
        EXPECT_EQ(invitations().getInvitation(c.key).has_value(), c.stored);
        const auto row = logged().getUserLoggedPrivateConversation(c.conversationId);
        ASSERT_EQ(row.has_value(), c.rowStatus.has_value());
        if (!row) continue;
        EXPECT_EQ(row->status, *c.rowStatus);
        // This holds for the followed conversation too: k3 leaves the row OPEN but moves its
        // invitation time to 7003, on the phone and in the cloud.
        EXPECT_EQ(row->timestamp_invited, created);
        EXPECT_EQ(cloudRow(bob_, c.conversationId)["timestamp_invited"], created);
    }
    // A row created by an arrival starts with notifications off and takes its type from the
    // conversation that was read, while the row that already existed keeps its own setting.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("g")->status_notifications, "DISABLED");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("g")->conversation_type, "PRIVATE_GROUP");
    EXPECT_TRUE(conversationTable().getConversationById("g")) << "the invitation's conversation is stored";
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("open")->status_notifications, "ENABLED");
}

TEST_F(MyTD_Invitations_MailboxTest, NewInvitationHandlingAnswersOnceWithTheReadsError) {
    shareConversation("theirs", "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    use("B");
    // The local status is left at its PENDING default, so handling goes on to read the
    // conversation. That read fails for a different reason each time: "gone" does not exist, and
    // "theirs" exists but does not have bob as a member.
    MyTD_Invitation invitation;
    invitation.details.invitationId = "k1";
    invitation.details.invited_UserId = bob_;
    for (const char* conversationId : {"gone", "theirs"}) {
        SCOPED_TRACE(conversationId);
        invitation.details.conversationId = conversationId;
        test::Written answered = run([&](auto done) { invitations().newInvitationReceived(invitation, done); });
        ASSERT_TRUE(answered.error);
        EXPECT_FALSE(logged().getUserLoggedPrivateConversation(conversationId));
    }
    // Just the local status changes here. An invitation that is no longer pending gets the generic
    // error.
    invitation.status = "ACCEPTED";
    EXPECT_TRUE(isGeneric(run([&](auto done) { invitations().newInvitationReceived(invitation, done); }).error));
}

TEST_F(MyTD_Invitations_MailboxTest, AcceptingJoinsThenMarksTheInvitationOnEveryPhoneOfTheMember) {
    const MyTD_Invitation invitation = bobsInvitation();
    const int64_t created = invitation.details.timestamp_creation;
    // Without a real creation time the later comparisons with created could pass as 0 equal to 0.
    ASSERT_GT(created, 0);
    // The second phone signs in after the invitation was written, so it receives it through its
    // log-in start and not as a live arrival.
    signInPhone("B2", "bob@example.com");
    runLoginStart();
    ASSERT_EQ(invitations().getAllPendingInvitations().size(), 1u) << "bob's second phone has it too";
    use("B");

    const test::Written accepted = run([&](auto done) { invitations().acceptInvitation(invitation, done); });
    ASSERT_FALSE(accepted.error) << accepted.error->text();
    EXPECT_EQ(memberStatus("g", bob_), "ACTIVE");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("g")->status, "OPEN");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("g")->timestamp_invited, created);
    const nlohmann::json details = mailbox(bob_)[invitation.details.invitationId]["details"];
    EXPECT_EQ(details["status"], "ACCEPTED");
    // Answering must not restamp the invitation: the stored creation time is what later starts
    // measure their newest time from.
    EXPECT_EQ(details["timestamp_creation"], created);
    EXPECT_TRUE(invitations().getAllPendingInvitations().empty());
    // Nothing is called on this phone, so its list can be empty only because its own listener
    // heard the change.
    use("B2");
    EXPECT_TRUE(invitations().getAllPendingInvitations().empty()) << "heard through the changed child";

    use("B");
    // The record passed is the same copy as before and still says PENDING, so the refusal cannot
    // rest on the caller's record alone.
    EXPECT_TRUE(isGeneric(run([&](auto done) { invitations().acceptInvitation(invitation, done); }).error));
}

TEST_F(MyTD_Invitations_MailboxTest, RejectingMarksInvitationRowAndEntryAndAnswersOnce) {
    const MyTD_Invitation invitation = bobsInvitation();
    const int64_t before = cloud(memberPath("g", bob_))["timestamp_status_update"].get<int64_t>();
    // The test clock stands still by itself. Without this second the new status time would equal
    // the old one and the strict comparison below would fail.
    world_.advance(1000);

    const test::Written rejected = run([&](auto done) { invitations().rejectInvitation(invitation, done); });
    ASSERT_FALSE(rejected.error) << rejected.error->text();
    EXPECT_EQ(mailbox(bob_)[invitation.details.invitationId]["details"]["status"], "REJECTED");
    const auto row = logged().getUserLoggedPrivateConversation("g");
    EXPECT_EQ(row->status, "REJECTED");
    EXPECT_EQ(row->status_notifications, "DISABLED");
    EXPECT_EQ(row->conversation_type, "PRIVATE_GROUP");
    // The member entry of the conversation says "REJECT", while the invitation and the row say
    // "REJECTED". Code that compares these statuses must not treat the two words as one.
    EXPECT_EQ(memberStatus("g", bob_), "REJECT");
    EXPECT_GT(cloud(memberPath("g", bob_))["timestamp_status_update"].get<int64_t>(), before);
    EXPECT_TRUE(invitations().getAllPendingInvitations().empty());

    // An invitation whose conversation is not stored: the row without type, and the member step's error.
    deliver(bob_, "k9", "elsewhere", "PENDING", 9000);
    world_.drain();
    const auto unknown = invitations().getInvitation("k9");
    ASSERT_TRUE(unknown);
    // The error does not mean that nothing happened: the mailbox and the row are both marked
    // although the member step failed. A caller cannot take a failed rejection for an unchanged
    // invitation.
    const test::Written partly = run([&](auto done) { invitations().rejectInvitation(*unknown, done); });
    EXPECT_TRUE(isGeneric(partly.error));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("elsewhere")->status, "REJECTED");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("elsewhere")->conversation_type, "");
    EXPECT_EQ(mailbox(bob_)["k9"]["details"]["status"], "REJECTED");
}

}  // namespace
}  // namespace tandivo
