// The application launched with the member's saved log-in while the network is cut, and the network cut
// after start-up for longer than an identity token lives: once the network is back the log-in start runs
// to its end, and the mailbox, the invitations topic, the conversations and their messages all sync,
// including what others wrote meanwhile.
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "platform/cloud/push/server.h"
#include "platform/ui/alert_controller.h"
#include "tests/shell/root_fixture.h"

namespace tandivo::test {
namespace {

constexpr const char* kOfflineLaunchConversation = "c1";

class OfflineLaunchTest : public LaunchTest {
protected:
    // Ana logged in on her phone, following a group she belongs to since her last launch; another group
    // has her on its invitation list.
    void SetUp() override {
        launchLoggedIn("ana@example.com");
        robot().onMain([&] { uid_ = MyTandivo::loginManager().getUserLoggedId().value_or(""); });
        ASSERT_FALSE(uid_.empty());
        const std::string c = kOfflineLaunchConversation;
        setPastTheRules("conversations/" + c + "/info",
                        {{"details", {{"conversationId", c}, {"conversation_type", "PRIVATE_GROUP"}}},
                         {"users", {{uid_, {{"userId", uid_}, {"status", "ACTIVE"}}}}}});
        setPastTheRules("users/" + uid_ + "/private/conversations/" + c,
                        {{"conversationId", c},
                         {"conversation_type", "PRIVATE_GROUP"},
                         {"status", "OPEN"},
                         {"status_notifications", "ENABLED"},
                         {"timestamp_joined", 1000}});
        setPastTheRules("conversations/g2/info",
                        {{"details", {{"conversationId", "g2"}, {"conversation_type", "PRIVATE_GROUP"}}},
                         {"users", {{"bruno", {{"userId", "bruno"}, {"status", "ACTIVE"}}}, {uid_, {{"userId", uid_}, {"status", "PENDING"}}}}}});
        restart();
        ASSERT_FALSE(presented()) << robot().dump();
    }

    void setPastTheRules(const std::string& path, const nlohmann::json& value) {
        ASSERT_FALSE(server().setValue("test_marsek/" + path, value)) << path;
    }

    // What others write while Ana's phone is away: an invitation into her mailbox and a message into her group.
    void othersWriteMeanwhile() {
        const int64_t now = world_.world().nowMs();
        setPastTheRules("mailbox/" + uid_ + "/invitations/inv1",
                        {{"details",
                          {{"invitationId", "inv1"},
                           {"conversationId", "g2"},
                           {"invited_UserId", uid_},
                           {"invited_by_UserId", "bruno"},
                           {"status", "PENDING"},
                           {"timestamp_creation", now}}}});
        setPastTheRules(std::string("conversations/") + kOfflineLaunchConversation + "/messages/m1",
                        {{"details",
                          {{"messageId", "m1"},
                           {"conversationId", kOfflineLaunchConversation},
                           {"conversation_type", "PRIVATE_GROUP"},
                           {"message_type", "TEXT"},
                           {"senderId", "bruno"},
                           {"text", "written while you were away"},
                           {"timestamp_creation", now}}}});
    }

    // Everything the log-in start begins is running and has caught up with what others wrote.
    void expectEverythingSynced() {
        EXPECT_FALSE(presented()) << "the start ran to its end: nothing covers the root\n" << robot().dump();
        EXPECT_FALSE(robot().alert()) << "no connection error";
        const auto topics = world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name());
        EXPECT_NE(std::find(topics.begin(), topics.end(), "invitations_" + uid_), topics.end()) << "the mailbox's topic";
        EXPECT_TRUE(server().value("test_marsek/mailbox/" + uid_ + "/invitations/___INITIALIZATION___").is_object())
            << "the mailbox's start";
        robot().onMain([&] {
            const auto pending = MyTandivo::dataManager().invitationsManager()->getAllPendingInvitations();
            ASSERT_EQ(pending.size(), 1u) << "the invitation written meanwhile";
            EXPECT_EQ(pending[0].details.invitationId, "inv1");
            const auto message = MyTandivo::dbManager().messagesDBManager()->getMessageById("m1");
            ASSERT_TRUE(message) << "the group's message sync";
            EXPECT_EQ(message->details.text, "written while you were away");
        });
        EXPECT_EQ(logLinesWith(log_, "Permission denied"), 0u);
    }

    std::string uid_;
};

TEST_F(OfflineLaunchTest, ALaunchWithoutNetworkSyncsEverythingOnceTheNetworkIsBack) {
    restartWithoutNetwork();
    robot().advance(5'000);  // the automatic log-in waits for the network
    othersWriteMeanwhile();
    world_.world().setReachable(phone(), true);
    robot().advance(10'000);
    expectEverythingSynced();
}

TEST_F(OfflineLaunchTest, ANetworkCutPastTheIdentityTokensLifeSyncsEverythingOnceTheNetworkIsBack) {
    world_.world().setReachable(phone(), false);
    robot().advance(2 * 60 * 60 * 1000);  // the token's renewal fails, and then the token runs out
    othersWriteMeanwhile();
    world_.world().setReachable(phone(), true);
    robot().advance(10'000);
    expectEverythingSynced();
}

}  // namespace
}  // namespace tandivo::test
