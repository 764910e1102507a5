// A private group's whole life on three members' phones, each started through the log-in start: created
// with two invitations, accepted by one and rejected by the other, messages, a read receipt, a departure
// and the creator's log-out.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/MyTD_PushManager.h"
#include "tests/conversations/membership_fixture.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {
namespace {

// Plays one group through from creation to log-out, switching between three phones with use() and
// checking after each step what the other phones and the cloud hold. Each step builds on the one
// before: bob must accept before he gets a message, and must have the message before he can read
// it. The helpers look at the phone in use, so a check has to follow the right use() call.
class MyTD_GroupLifecycleTest : public test::MembershipTest {
protected:
    // Asks the push server, not the phone, which topics this phone is subscribed to.
    std::vector<std::string> topics() {
        return world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name());
    }
    // The stored message's recipient entries as "<uid>:<status>", sorted.
    std::vector<std::string> recipients(const std::string& messageId) {
        // Sorted because the stored order is not part of the check; a message the phone does not
        // have gives an empty list.
        std::vector<std::string> ids;
        const auto stored = messageTable().getMessageById(messageId);
        if (stored) {
            for (const auto& entry : stored->recipients.elements) ids.push_back(entry.userId + ":" + entry.status);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(MyTD_GroupLifecycleTest, CreatedAcceptedRejectedMessagedReadLeftAndLoggedOut) {
    publishVideoSessions();
    // Ana's phone comes last so that it is the one in use when the group is created.
    for (const char* name : {"C", "B", "A"}) {
        use(name);
        runLoginStart();
    }
    test::ConversationAnswer created;
    conversations().createNewConversationWithName("Ward 3", {bob_, carl_}, std::nullopt, std::nullopt,
                                                  created.completion());
    world_.drain();
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string g = created.value->details.conversationId;

    use("B");
    auto pending = invitations().getAllPendingInvitations();
    ASSERT_EQ(pending.size(), 1u);
    // Before bob answers, his own row for the group already exists as PENDING, next to the
    // invitation.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(g)->status, "PENDING");
    ASSERT_FALSE(run([&](auto done) { invitations().acceptInvitation(pending[0], done); }).error);
    use("C");
    pending = invitations().getAllPendingInvitations();
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_FALSE(run([&](auto done) { invitations().rejectInvitation(pending[0], done); }).error);
    EXPECT_EQ(memberStatus(g, bob_), "ACTIVE");
    // A rejected invitation keeps the member's entry and changes only its status.
    EXPECT_EQ(memberStatus(g, carl_), "REJECT");

    use("A");
    const std::string hello = sendText(g, "hello");
    // Nothing was called on bob's phone since he accepted: its running sync fetched the message
    // and wrote the receipt.
    EXPECT_EQ(cloudReceipt(g, hello, bob_), "RECEIVED") << "bob's phone has it";
    EXPECT_EQ(recipients(hello).size(), 1u) << "bob only";
    // As the conversation screen does for each message it shows.
    messages().synchMessageRecipients(*messageTable().getMessageById(hello));
    use("C");
    // read() yields the error, so true means the cloud refused carl; the next check shows his
    // phone did not get the message another way either.
    EXPECT_TRUE(read("conversations/" + g + "/messages")) << "carl cannot read the group's messages";
    EXPECT_FALSE(messageTable().getMessageById(hello));

    use("B");
    ASSERT_TRUE(messageTable().getMessageById(hello));
    // Gives the read receipt a later time than the RECEIVED one.
    world_.advance(1000);
    messages().readMessage(hello);
    world_.drain();
    use("A");
    // Her own entry, stamped in the millisecond of bob's stored receipt, comes with the listener too.
    std::vector<std::string> expected{ana_ + ":SENT", bob_ + ":READ"};
    // The order of the two user ids is not known beforehand, so the expected list is sorted the
    // way recipients() sorts.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recipients(hello), expected);

    use("B");
    ASSERT_FALSE(run([&](auto done) { conversations().leaveConversation(g, done); }).error);
    use("A");
    const auto group = conversationTable().getConversationById(g);
    EXPECT_EQ(group->users.getUserById(bob_)->status, "LEFT");
    const auto systems = messages().getMessagesForConversation(g, "SYSTEM");
    // The departure also leaves a system message on ana's phone. Sender and text are matched
    // together, as the group may hold other system messages.
    EXPECT_TRUE(std::any_of(systems.begin(), systems.end(), [&](const MyTD_Message& message) {
        return message.details.senderId == bob_ && message.details.text == "Bob Bianchi ha lasciato la conversazione";
    }));
    const std::string after = sendText(g, "anyone?");
    // With bob LEFT and carl REJECT no active member besides ana remains, so this message has no
    // recipient, where the first one had bob.
    EXPECT_TRUE(recipients(after).empty());

    // Both topics must be present before the log-out, or finding them gone afterwards would prove
    // nothing.
    const auto before = topics();
    EXPECT_NE(std::find(before.begin(), before.end(), "invitations_" + ana_), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), g), before.end());
    MyTandivo::loginManager().logout(nullptr);
    world_.drain();
    // Only these two topics have to be gone; the loop allows others to remain.
    for (const std::string& topic : topics()) {
        EXPECT_NE(topic, "invitations_" + ana_);
        EXPECT_NE(topic, g);
    }
    auto& core = MyTandivo::networkManager();
    EXPECT_TRUE(core.invitationsNetworkManager()->handlers().empty());
    EXPECT_TRUE(core.conversationsNetworkManager()->handlers().empty());
    // The messages manager is asked for its handlers with both values of the flag, and both lists
    // must be empty.
    EXPECT_TRUE(core.messagesNetworkManager()->handlers(true).empty());
    EXPECT_TRUE(core.messagesNetworkManager()->handlers(false).empty());
    EXPECT_TRUE(core.usersNetworkManager()->handlers().empty());
    EXPECT_TRUE(core.isConnected()) << "the two core watches stay";
}

}  // namespace
}  // namespace tandivo
