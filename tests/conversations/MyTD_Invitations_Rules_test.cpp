// Who may read and write a member's mailbox, as the application's rules decide on the server: the owner
// reads and answers, and another member only creates a new invitation that names the owner and the writer,
// for a group the writer administers and the owner is invited to.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/conversations/membership_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using Outcome = std::optional<platform::Error>;

// Writes made through put() are judged by the server's rules as the current phone's member,
// whereas setCloud() places data past them and serves for setup.
class MyTD_Invitations_RulesTest : public test::MembershipTest {
protected:
    // An invitation node: each field as given.
    static nlohmann::json invitation(const std::string& invitationId, const std::string& conversationId,
                                     const std::string& invited, const std::string& invitedBy,
                                     const std::string& status = "PENDING") {
        // Every field that a rule looks at can be given, so a case can break one condition and
        // leave the rest valid. The placeholder lets the server set the time, as for an invitation
        // the application creates.
        return {{"details",
                 {{"invitationId", invitationId},
                  {"conversationId", conversationId},
                  {"invited_UserId", invited},
                  {"invited_by_UserId", invitedBy},
                  {"status", status},
                  {"timestamp_creation", serverTimestampPlaceholder()}}}};
    }
    Outcome put(const std::string& owner, const std::string& key, const nlohmann::json& node) {
        // The key is given apart from the node's identifier, so the two can be made to disagree.
        return write("mailbox/" + owner + "/invitations/" + key, node);
    }
};

TEST_F(MyTD_Invitations_RulesTest, TheOwnerReadsAndAnswersOthersOnlyCreateWhatTheyMaySend) {
    // Ana administers the group, bob is an active member without that right, carl has a pending
    // entry and dan none. Each refusal about roles below depends on one of these differences.
    createGroup();
    setMember("g", bob_, "ACTIVE");
    setMember("g", carl_, "PENDING");
    const std::string dan = startPhone("D", "dan@example.com");
    setCloud("mailbox/" + carl_ + "/invitations/old", invitation("old", "g", carl_, ana_));

    // The last value tells whether the server must allow the access. Each attempted creation uses
    // a key of its own, so its refusal cannot come from a node already there; only the rewriting
    // case reuses "old" for that purpose. In k9 the conversation id holds slashes and would point
    // deeper into the group's own data if it were joined into a path.
    const std::vector<RuleCase> cases = {
        {"the owner reads", "C", [&] { return read("mailbox/" + carl_ + "/invitations"); }, true},
        {"another member reads", "A", [&] { return read("mailbox/" + carl_ + "/invitations"); }, false},
        {"the owner answers", "C",
         [&] { return put(carl_, "old", invitation("old", "g", carl_, ana_, "ACCEPTED")); }, true},
        {"the owner writes the sentinel", "C",
         [&] {
             // The sentinel names neither a conversation nor an inviter and is REJECTED from the
             // start, which no other member could create; it passes because the owner writes it.
             return put(carl_, "___INITIALIZATION___", invitation("___INITIALIZATION___", "", carl_, "", "REJECTED"));
         },
         true},
        {"the administrator invites", "A", [&] { return put(carl_, "k1", invitation("k1", "g", carl_, ana_)); }, true},
        {"a forged inviter", "A", [&] { return put(carl_, "k2", invitation("k2", "g", carl_, bob_)); }, false},
        {"a forged invited user", "A", [&] { return put(carl_, "k3", invitation("k3", "g", dan, ana_)); }, false},
        {"a key that is not the invitation's", "A",
         [&] { return put(carl_, "k4", invitation("other", "g", carl_, ana_)); }, false},
        {"an answer written by the inviter", "A",
         [&] { return put(carl_, "k5", invitation("k5", "g", carl_, ana_, "ACCEPTED")); }, false},
        {"rewriting an invitation", "A", [&] { return put(carl_, "old", invitation("old", "g", carl_, ana_)); },
         false},
        {"an outsider invites", "D", [&] { return put(carl_, "k6", invitation("k6", "g", carl_, dan)); }, false},
        {"a member who does not administer invites", "B",
         [&] { return put(carl_, "k7", invitation("k7", "g", carl_, bob_)); }, false},
        {"inviting a user without a pending entry", "A",
         [&] { return put(dan, "k8", invitation("k8", "g", dan, ana_)); }, false},
        {"a conversation id that is a path", "A",
         [&] { return put(carl_, "k9", invitation("k9", "g/info/users/" + carl_ + "/x", carl_, ana_)); }, false},
    };
    expectRules(cases);
}

TEST_F(MyTD_Invitations_RulesTest, AnUpdateGoesOnlyIntoTheLoggedMembersOwnMailbox) {
    MyTD_Invitation foreign;
    foreign.details.invitationId = "k1";
    foreign.details.conversationId = "g";
    foreign.details.invited_UserId = bob_;
    foreign.details.status = "ACCEPTED";
    test::Written refused;
    // The call is bracketed to learn whether the answer came before it returned. It did, so the
    // refusal is decided on the phone without waiting for the cloud. Draining afterwards gives a
    // second, late answer the chance to show up in the count.
    refused.during([&] { invitationsCloud().updateInvitations(foreign, refused.completion()); });
    world_.drain();
    EXPECT_EQ(refused.calls, 1);
    EXPECT_TRUE(refused.inCall);
    EXPECT_TRUE(isGeneric(refused.error));

    // Apart from the creation time just the invited member changes, so it is that field, compared
    // with the logged member, that lets this update through.
    MyTD_Invitation own = foreign;
    own.details.invited_UserId = ana_;
    own.details.timestamp_creation = 4000;
    test::Written written;
    invitationsCloud().updateInvitations(own, written.completion());
    world_.drain();
    ASSERT_FALSE(written.error) << written.error->text();
    EXPECT_EQ(mailbox(ana_)["k1"]["details"]["timestamp_creation"], 4000) << "the creation time is sent as it is";
    // Looked at after everything has drained, bob's mailbox is still empty: the refused update
    // left nothing behind.
    EXPECT_TRUE(mailbox(bob_).is_null());
}

}  // namespace
}  // namespace tandivo
