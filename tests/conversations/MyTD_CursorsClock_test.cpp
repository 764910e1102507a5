// The cursors of ana's phone other than the messages' (a group's members, her mailbox of invitations, her
// own state rows), while its clock stands off the cloud's as each case of the shared table moves it: ana's
// phone writes each of them first (her own member entry, her row's switch), then is off while the others
// change them a second later; started again, it holds what the cloud holds.
#include <string>

#include <gtest/gtest.h>

#include "tests/conversations/membership_fixture.h"
#include "tests/support/moved_clock.h"

namespace tandivo::test {
namespace {

class MyTD_CursorsClockTest : public MembershipTest, public testing::WithParamInterface<MovedClock> {
protected:
    void SetUp() override {
        publishVideoSessions();
        bob_ = startPhone("B", "bob@example.com");
        nameMember("Bob", "Bianchi");
        runLoginStart();
        use("A");
        GetParam().beforeStart(phone());
        ana_ = startPhone("A", "ana@example.com");
        nameMember("Ana", "Rossi");
        runLoginStart();
        GetParam().whileRunning(phone());
    }

    // Ana's group with bob, who joined it; ana's phone stays current.
    std::string groupWithBob(const std::string& name) {
        use("A");
        ConversationAnswer created;
        conversations().createNewConversationWithName(name, {bob_}, std::nullopt, std::nullopt, created.completion());
        world_.drain();
        EXPECT_FALSE(created.error) << created.error->text();
        use("B");
        for (const MyTD_Invitation& invitation : invitations().getAllPendingInvitations()) {
            EXPECT_FALSE(run([&](auto done) { invitations().acceptInvitation(invitation, done); }).error);
        }
        use("A");
        return created.value ? created.value->details.conversationId : "";
    }

    // Ana's phone is off while bob leaves g and invites her to a new group, and her other phone, in step
    // with the cloud, turns g's switch back on; started again, her phone holds each as the cloud does.
    void offWhileOthersChange(const std::string& g) {
        world_.world().setReachable(phone(), false);
        world_.drain();

        world_.advance(1000);
        use("B");
        ASSERT_FALSE(run([&](auto done) { conversations().leaveConversation(g, done); }).error);
        ConversationAnswer other;
        conversations().createNewConversationWithName("Ward 4", {ana_}, std::nullopt, std::nullopt,
                                                      other.completion());
        world_.drain();
        ASSERT_TRUE(other.value);
        signInPhone("A2", "ana@example.com");
        runLoginStart();
        logged().enableNotificationForConversation(g);
        world_.drain();
        ASSERT_EQ(cloudRow(ana_, g)["status_notifications"], "ENABLED");

        restartPhone("A", [](platform::Device& device) { device.setClockSkew(GetParam().skewMs); });
        const auto group = conversationTable().getConversationById(g);
        ASSERT_TRUE(group);
        ASSERT_TRUE(group->users.getUserById(bob_));
        EXPECT_EQ(group->users.getUserById(bob_)->status, "LEFT") << "the member who left while ana was off";
        const auto pending = invitations().getAllPendingInvitations();
        ASSERT_EQ(pending.size(), 1u) << "the invitation made while ana was off";
        EXPECT_EQ(pending[0].details.conversationId, other.value->details.conversationId);
        EXPECT_EQ(logged().getUserLoggedPrivateConversation(g)->status_notifications, "ENABLED")
            << "the row her other phone changed";
    }
};

TEST_P(MyTD_CursorsClockTest, MembersInvitationsAndOwnRowsChangedWhileOffArriveAfterARestart) {
    const std::string g = groupWithBob("Ward 3");
    ASSERT_FALSE(g.empty());
    // Ana's own writes, each the newest of its kind on her phone: her row's switch.
    logged().disableNotificationForConversation(g);
    world_.drain();
    ASSERT_EQ(cloudRow(ana_, g)["status_notifications"], "DISABLED");
    offWhileOthersChange(g);
}

// Ana's phone goes away after switching her row and before the write leaves it; started again, it sends
// the kept write anew, and her row holds the switch. Off once more while the others change things, it then
// holds what the cloud holds.
TEST_P(MyTD_CursorsClockTest, ChangesAfterOwnWritesARestartCutOffArriveAfterARestart) {
    const std::string g = groupWithBob("Ward 3");
    ASSERT_FALSE(g.empty());
    world_.advance(1000);
    logged().disableNotificationForConversation(g);
    world_.world().setReachable(phone(), false);
    world_.drain();
    ASSERT_EQ(cloudRow(ana_, g)["status_notifications"], "ENABLED") << "the write reached the cloud";
    restartPhone("A", [](platform::Device& device) { device.setClockSkew(GetParam().skewMs); });
    ASSERT_EQ(cloudRow(ana_, g)["status_notifications"], "DISABLED") << "the write sent again";
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(g)->status_notifications, "DISABLED");
    offWhileOthersChange(g);
}

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_CursorsClockTest, testing::ValuesIn(movedClocks()),
                         movedClockName<testing::TestParamInfo<MovedClock>>);

}  // namespace
}  // namespace tandivo::test
