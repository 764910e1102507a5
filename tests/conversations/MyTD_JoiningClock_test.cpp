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

    void expectBothHold(const std::string& conversationId) {
        for (const char* name : {"A", "B"}) {
            use(name);
            EXPECT_EQ(notHeld(conversationId), std::vector<std::string>{}) << "on " << name;
        }
    }
};

TEST_P(MyTD_JoiningClockTest, EveryMessageAfterJoiningReachesBothPhones) {
    use("A");
    test::ConversationAnswer created;
    conversations().createNewConversationWithName("Ward 3", {bob_}, std::nullopt, std::nullopt, created.completion());
    world_.drain();
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string g = created.value->details.conversationId;

    use("B");
    const auto pending = invitations().getAllPendingInvitations();
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_FALSE(run([&](auto done) { invitations().acceptInvitation(pending[0], done); }).error);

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

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_JoiningClockTest,
                         testing::Combine(testing::ValuesIn(test::movedClocks()),
                                          testing::Values(Moved::Creator, Moved::Joiner)),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Moved::Creator ? "Creator" : "Joiner");
                         });

}  // namespace
}  // namespace tandivo
