// The push topics a member's Device may subscribe to, with the shipped rules loaded as the application loads
// them, asked through a raw push client on a Device of the member's own: the news for every Device, a
// conversation's topic for its members, "invitations_<uid>" for that member; always as the member signed in
// on the Device when it asks.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "tests/core/cloud_core_fixture.h"
#include "tests/support/cloud_peer.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

class MyTD_PushTopicsTest : public CloudCoreTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(MyTD_CloudRules::loadRules(world.world()));
        conversation("private", "PRIVATE_GROUP", {{"bob", "ACTIVE"}, {"cid", "PENDING"}, {"dan", "LEFT"}});
        conversation("public", "PUBLIC_GROUP", {{"bob", "ACTIVE"}});
    }

    void conversation(const std::string& id, const std::string& type, const json& statuses) {
        json users = json::object();
        for (const auto& [uid, status] : statuses.items()) users[uid] = {{"userId", uid}, {"status", status}};
        ASSERT_FALSE(server().setValue("test_marsek/conversations/" + id + "/info",
                                       {{"details", {{"conversationId", id}, {"conversation_type", type}}}, {"users", users}}));
    }

    // The service's answer to the Device of peer subscribing to topic.
    platform::OptionalError subscribe(CloudPeer& peer, const std::string& topic) {
        std::optional<platform::OptionalError> answer;
        peer.device().shared<platform::cloud::PushClient>().subscribe(topic, [&](const platform::OptionalError& error) { answer = error; });
        world.drain();
        EXPECT_TRUE(answer) << "no answer for " << topic;
        return answer.value_or(platform::Error{"test", -1, "no answer"});
    }
    bool subscribes(const std::string& who, const std::string& topic) {
        CloudPeer peer(world, who);
        const platform::OptionalError refused = subscribe(peer, topic);
        if (refused) {
            EXPECT_EQ(refused->code, static_cast<int>(platform::cloud::PushError::PermissionDenied)) << refused->text();
        }
        return !refused;
    }
};

TEST_F(MyTD_PushTopicsTest, AMemberFollowsItsOwnTopicsOnly) {
    struct Case {
        const char* who;  // "" signed out
        const char* topic;
        bool allowed;
    };
    const Case cases[] = {
        {"", "test_marsek_news_ALL", true},
        {"ana", "test_marsek_news_CARDIO", true},
        {"ana", "invitations_ana", true},
        {"ana", "invitations_bob", false},
        {"", "invitations_ana", false},
        {"bob", "private", true},
        {"cid", "private", true},  // invited, following it as it joins
        {"dan", "private", false},
        {"ana", "private", false},
        {"ana", "public", true},
        {"", "public", false},
        {"ana", "nowhere", false},
        {"ana", "other_news_ALL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " follows " + c.topic);
        EXPECT_EQ(subscribes(c.who, c.topic), c.allowed);
    }
}

// A Device speaks for whoever is signed in on it when it asks: once another member signed in on it, the first
// one's topics are no longer the Device's to take (the application leaves them at log-out).
TEST_F(MyTD_PushTopicsTest, ADeviceSubscribesAsTheMemberSignedInOnItNow) {
    CloudPeer device(world, "bob");
    ASSERT_FALSE(subscribe(device, "private"));
    ASSERT_FALSE(subscribe(device, "invitations_bob"));

    auto& auth = world.world().shared<platform::cloud::AuthServer>();
    const auto ana = auth.signInWithCustomToken(*auth.mintCustomToken("ana").value);
    ASSERT_TRUE(ana.ok());
    device.device().credentials().set({"ana", ana.value->idToken});
    EXPECT_TRUE(subscribe(device, "private"));
    EXPECT_TRUE(subscribe(device, "invitations_dan"));
    EXPECT_FALSE(subscribe(device, "invitations_ana"));
    EXPECT_EQ(world.world().shared<platform::cloud::PushServer>().topicsOf(device.device().name()),
              (std::vector<std::string>{"invitations_ana", "invitations_bob", "private"}))
        << "what bob followed stays bob's to leave; nothing of ana's refusals was taken";
}

}  // namespace
}  // namespace tandivo::test
