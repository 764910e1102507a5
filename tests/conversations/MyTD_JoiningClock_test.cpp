// A private group made and joined through the application while one member's phone clock stands off the
// cloud's, as each case of the shared table moves it (the creator's or the joiner's): the joining time each
// phone starts the group's messages from is the cloud's, so every message sent after joining reaches the
// other member's phone and is marked sent on the sender's.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/conversations/membership_fixture.h"
#include "tests/support/moved_clock.h"

namespace tandivo {
namespace {

using test::MovedClock;

// Whose phone's clock the case moves.
enum class Moved { Creator, Joiner };

using Param = std::tuple<MovedClock, Moved>;

class MyTD_JoiningClockTest : public test::MembershipTest, public testing::WithParamInterface<Param> {
protected:
    const MovedClock& clock() const { return std::get<0>(GetParam()); }
    // Ana creates the group, bob joins it.
    std::string movedPhone() const { return std::get<1>(GetParam()) == Moved::Creator ? "A" : "B"; }

    void SetUp() override {
        publishVideoSessions();
        for (const auto& [name, email, first] : {std::tuple{"B", "bob@example.com", "Bob"},
                                                  std::tuple{"A", "ana@example.com", "Ana"}}) {
            use(name);
            if (movedPhone() == name) clock().beforeStart(phone());
            const std::string uid = startPhone(name, email);
            (std::string(name) == "A" ? ana_ : bob_) = uid;
            nameMember(first, "Rossi");
            runLoginStart();
            if (movedPhone() == name) clock().whileRunning(phone());
        }
    }

    // The messages in the cloud created at or after the current phone's member joined (as the cloud holds
    // the joining time) that the phone does not store, or stores still "SENDING" (a notice stays so: it
    // has no receipts); and the joining time the phone holds when it is not the cloud's.
    std::vector<std::string> notHeld(const std::string& conversationId) {
        std::vector<std::string> missing;
        const std::string uid = MyTandivo::dataManager().getUserLoggedId().value_or("");
        const nlohmann::json joined = cloudRow(uid, conversationId)["timestamp_joined"];
        if (!isServerTime(joined)) return {"no joining time in the cloud"};
        const auto row = logged().getUserLoggedPrivateConversation(conversationId);
        if (!row || row->timestamp_joined != joined.get<int64_t>()) missing.push_back("the joining time");
        const nlohmann::json all = cloud("conversations/" + conversationId + "/messages");
        for (const auto& [messageId, message] : all.items()) {
            if (message["details"].value("timestamp_creation", int64_t{0}) < joined.get<int64_t>()) continue;
            const std::string status = storedStatus(messageId);
            const bool notice = message["details"].value("message_type", "") == "SYSTEM";
            if (status == "(none)" || (status == "SENDING" && !notice)) {
                missing.push_back(message["details"].value("text", messageId) + " (" + status + ")");
            }
        }
        return missing;
    }

    // The phone starts again with its clock where it stood: a moved clock stays moved.
    void restart(const std::string& name) {
        restartPhone(name, [&](platform::Device& device) {
            if (movedPhone() == name) device.setClockSkew(clock().skewMs);
        });
    }

    // Ana's group with bob, created and joined through the application; ana's phone stays current.
    std::string joinedGroup() {
        use("A");
        test::ConversationAnswer created;
        conversations().createNewConversationWithName("Ward 3", {bob_}, std::nullopt, std::nullopt,
                                                      created.completion());
        world_.drain();
        EXPECT_FALSE(created.error) << created.error->text();
        if (!created.value) return "";
        use("B");
        const auto pending = invitations().getAllPendingInvitations();
        EXPECT_EQ(pending.size(), 1u);
        if (pending.empty()) return "";
        EXPECT_FALSE(run([&](auto done) { invitations().acceptInvitation(pending[0], done); }).error);
        use("A");
        return created.value->details.conversationId;
    }

    // The id of the conversation's message with that text in the cloud, or "" without one.
    std::string cloudMessageWithText(const std::string& conversationId, const std::string& text) {
        const nlohmann::json all = cloud("conversations/" + conversationId + "/messages");
        if (!all.is_object()) return "";
        for (const auto& [messageId, message] : all.items()) {
            if (message["details"].value("text", "") == text) return messageId;
        }
        return "";
    }

    // The status of the member's entry in the current phone's stored copy of the message.
    std::string storedEntry(const std::string& messageId, const std::string& userId) {
        const auto stored = messageTable().getMessageById(messageId);
        const MyTD_Message_Recipient* entry = stored ? stored->recipients.getUserById(userId) : nullptr;
        return entry ? entry->status : "(none)";
    }

    void expectBothHold(const std::string& conversationId) {
        for (const char* name : {"A", "B"}) {
            use(name);
            EXPECT_EQ(notHeld(conversationId), std::vector<std::string>{}) << "on " << name;
        }
    }
};

TEST_P(MyTD_JoiningClockTest, EveryMessageAfterJoiningReachesBothPhones) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    use("B");
    // A second after joining: inside the five seconds a clock ahead would have put the joining time.
    world_.advance(1000);
    const std::string fromBob = sendText(g, "hello from bob");
    use("A");
    world_.advance(1000);
    const std::string fromAna = sendText(g, "hello from ana");
    EXPECT_NE(storedStatus(fromBob), "(none)");
    EXPECT_EQ(storedStatus(fromAna), "SENT");
    use("B");
    EXPECT_NE(storedStatus(fromAna), "(none)");
    EXPECT_EQ(storedStatus(fromBob), "SENT");
    expectBothHold(g);
}

// Each phone's own messages are stored with the cloud's time, not its estimate of it: neither a restart nor
// the read mark then starts past the other member's answer.
TEST_P(MyTD_JoiningClockTest, AnswersAfterOwnMessagesArriveAfterRestartsAndStayUnread) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    world_.advance(1000);
    const std::string question = sendText(g, "question from ana");
    use("B");
    world_.advance(1000);
    const std::string answer = sendText(g, "answer from bob");
    use("A");
    EXPECT_EQ(storedStatus(question), "SENT");
    EXPECT_EQ(storedStatus(answer), "RECEIVED") << "not read: ana has not opened it";
    use("B");
    EXPECT_EQ(storedStatus(question), "RECEIVED") << "not read: bob has not opened it";
    EXPECT_EQ(storedStatus(answer), "SENT");

    restart("B");
    restart("A");
    world_.advance(1000);
    const std::string again = sendText(g, "ana again");
    use("B");
    world_.advance(1000);
    const std::string reply = sendText(g, "bob again");
    EXPECT_EQ(storedStatus(again), "RECEIVED");
    EXPECT_EQ(storedStatus(reply), "SENT");
    use("A");
    EXPECT_EQ(storedStatus(reply), "RECEIVED");
    EXPECT_EQ(storedStatus(again), "SENT");
    expectBothHold(g);
}

// Ana's phone goes away after sending and before the write leaves it; started again out of reach, then
// reached, its database client sends the write anew. Her message is stored with the cloud's time, not her
// phone's estimate of it (the log-in start follows the conversation only once the cloud has answered reads
// sent after that write), so bob's answer, sent while her phone is off again, arrives after the next start
// and stays unread.
TEST_P(MyTD_JoiningClockTest, AnAnswerToASendCutOffByARestartArrives) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    world_.advance(1000);
    test::MessageAnswer cut;
    messages().sendMessageText("question from ana", g, cut.completion());
    world_.world().setReachable(phone(), false);
    world_.drain();
    ASSERT_FALSE(cut.value) << "the cloud answered before the phone went away";
    ASSERT_EQ(cloudMessageWithText(g, "question from ana"), "") << "the write reached the cloud";
    // Started out of reach, then reached: the database client sends the kept write anew.
    restartPhone("A", [&](platform::Device& device) {
        if (movedPhone() == "A") device.setClockSkew(clock().skewMs);
        world_.world().setReachable(device, false);
    }, false);
    int started = 0;
    MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto&) { ++started; });
    world_.drain();
    world_.world().setReachable(phone(), true);
    world_.drain();
    ASSERT_EQ(started, 1);
    const std::string question = cloudMessageWithText(g, "question from ana");
    ASSERT_FALSE(question.empty()) << "the write sent again after the start";
    EXPECT_EQ(storedStatus(question), "SENT");
    world_.world().setReachable(phone(), false);
    world_.drain();

    use("B");
    world_.advance(1000);
    const std::string answer = sendText(g, "answer from bob");
    restart("A");
    EXPECT_EQ(storedStatus(answer), "RECEIVED") << "not read: ana has not opened it";
    const auto row = conversationTable().getConversationById(g);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->last_message.messageId, answer);
    const auto stored = messageTable().getMessageById(question);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.timestamp_creation,
              cloud("conversations/" + g + "/messages/" + question + "/details")["timestamp_creation"].get<int64_t>());
    EXPECT_EQ(storedStatus(question), "SENT");
    expectBothHold(g);
}

// Bob reads ana's message while ana's phone is off: her phone, started again and following the message's
// receipts as its screen does, learns it was read.
TEST_P(MyTD_JoiningClockTest, AReadReceiptReachesTheSenderAfterARestart) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    world_.advance(1000);
    const std::string hello = sendText(g, "hello");
    messages().synchMessageRecipients(*messageTable().getMessageById(hello));
    world_.drain();
    EXPECT_EQ(storedEntry(hello, bob_), "RECEIVED");
    messages().stopSynchAllMessageRecipients();
    world_.drain();

    use("B");
    world_.advance(1000);
    messages().readMessage(hello);
    world_.drain();
    ASSERT_EQ(cloudReceipt(g, hello, bob_), "READ");

    restart("A");
    messages().synchMessageRecipients(*messageTable().getMessageById(hello));
    world_.drain();
    EXPECT_EQ(storedEntry(hello, bob_), "READ");
}

// The joiner's other phone, started after the creator's message, takes the group's messages from the
// joining time its row holds, which the joining phone's clock did not set.
TEST_P(MyTD_JoiningClockTest, TheJoinersOtherPhoneStartsAtTheCloudsJoiningTime) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    world_.advance(1000);
    const std::string fromAna = sendText(g, "hello from ana");
    signInPhone("B2", "bob@example.com");
    runLoginStart();
    EXPECT_NE(storedStatus(fromAna), "(none)");
    EXPECT_EQ(notHeld(g), std::vector<std::string>{});
}

// The list row of each member shows the newest message, the creator's too: the new conversation's row is
// not dated by the creator's clock, which would hold back every message stamped before it.
TEST_P(MyTD_JoiningClockTest, EachListRowShowsTheNewestMessage) {
    const std::string g = joinedGroup();
    ASSERT_FALSE(g.empty());
    use("B");
    world_.advance(1000);
    const std::string fromBob = sendText(g, "hello from bob");
    for (const char* name : {"A", "B"}) {
        use(name);
        const auto stored = conversationTable().getConversationById(g);
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(stored->last_message.messageId, fromBob) << name;
        EXPECT_EQ(stored->last_message.text, "hello from bob") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_JoiningClockTest,
                         testing::Combine(testing::ValuesIn(test::movedClocks()),
                                          testing::Values(Moved::Creator, Moved::Joiner)),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Moved::Creator ? "Creator" : "Joiner");
                         });

}  // namespace
}  // namespace tandivo
