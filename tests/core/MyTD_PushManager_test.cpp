// Push topics: the "ALL" news topic before any log-in, the stored topic list as a list of entries,
// failed subscriptions, and the HTTP publication to a topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/MyTD_PushManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/loopback_server.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using Topics = std::vector<std::string>;

const std::string kNewsAll = "test_marsek_news_ALL";

class PushManagerTest : public ::testing::Test {
protected:
    void SetUp() override { push().initialize(); }

    MyTD_PushManager& push() { return MyTandivo::pushManager(); }
    platform::cloud::PushServer& pushServer() { return world.world().shared<platform::cloud::PushServer>(); }
    // What the service has this Device subscribed to, sorted.
    Topics subscribed() { return pushServer().topicsOf("phone"); }
    std::optional<std::string> storedList() {
        return phone.shared<platform::UserDefaults>().stringValue(KEY_ALL_PUSH_SUBSCRIPTIONS);
    }
    void storeList(const std::string& list) {
        EXPECT_FALSE(phone.shared<platform::UserDefaults>().setString(KEY_ALL_PUSH_SUBSCRIPTIONS, list));
    }
    size_t subscribeRequests() const {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.starts_with("Subscribed to channel "); });
    }

    platform::LogCapture log;
    TestWorld world;
    platform::Device& phone = world.device("phone");
    platform::DeviceScope scope{phone};
};

// The logged member's own specialization topic comes through the real log-in start (LoginStart_test).
TEST_F(PushManagerTest, WithNobodyLoggedInOnlyTheAllTopicIsSubscribedAndListedOnce) {
    push().initializePushToken("registration-1");
    world.drain();
    EXPECT_EQ(push().getPushToken(), "registration-1");
    EXPECT_EQ(subscribed(), Topics{kNewsAll});
    EXPECT_EQ(storedList(), kNewsAll);
    EXPECT_EQ(subscribeRequests(), 1u);

    // Tokens that are no tokens: the kept token stays, nothing new is asked.
    for (const std::string token : {"", "null", "NULL"}) {
        push().initializePushToken(token);
        world.drain();
        EXPECT_EQ(push().getPushToken(), "registration-1") << token;
    }
    EXPECT_EQ(subscribeRequests(), 1u);
    EXPECT_EQ(storedList(), kNewsAll);
}

TEST_F(PushManagerTest, TheListIsEditedByWholeEntries) {
    struct Case {
        std::string list;
        std::string removed;
        std::string expected;
    };
    const Case cases[] = {
        {"a,b,c", "b", "a,c"}, {"b,c", "b", "c"},  {"a,b", "b", "a"},       {"b", "b", ""},
        {"ab,b", "b", "ab"},   {"ab", "b", "ab"},  {"ab,abc,b", "ab", "abc,b"}, {"", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " without " + c.removed);
        storeList(c.list);
        push().removeSubscription(c.removed);
        EXPECT_EQ(storedList(), c.expected);
        EXPECT_FALSE(push().isAlreadySubscribed(c.removed));
    }
    storeList("ab");
    EXPECT_FALSE(push().isAlreadySubscribed("b"));
    push().addSubscription("b");
    push().addSubscription("b");
    push().addSubscription("a,c");  // no topic name: it would read as two entries
    EXPECT_EQ(storedList(), "ab,b");
}

TEST_F(PushManagerTest, ConversationTopicsKeepTheListExact) {
    for (const std::string topic : {"invitations_uid1", "conv-ab", "conv-b"}) push().registerForPushChannel(topic);
    push().registerForPushChannel("conv-b");
    world.drain();
    EXPECT_EQ(storedList(), "invitations_uid1,conv-ab,conv-b");
    EXPECT_EQ(subscribeRequests(), 3u);

    push().unRegisterForPushChannel("conv-b");
    world.drain();
    EXPECT_EQ(storedList(), "invitations_uid1,conv-ab");
    EXPECT_EQ(subscribed(), (Topics{"conv-ab", "invitations_uid1"}));

    // Not listed, yet subscribed at the service: it is asked to unsubscribe all the same.
    push().removeSubscription("conv-ab");
    push().unRegisterForPushChannel("conv-ab");
    world.drain();
    EXPECT_EQ(storedList(), "invitations_uid1");
    EXPECT_EQ(subscribed(), Topics{"invitations_uid1"});

    // A name the service refuses is neither asked for nor listed.
    push().registerForPushChannel("conv b");
    world.drain();
    EXPECT_EQ(storedList(), "invitations_uid1");
}

TEST_F(PushManagerTest, AFailedSubscriptionLeavesTheListSoALaterCallRetries) {
    pushServer().failNextSubscribe("conv-1");
    push().registerForPushChannel("conv-1");
    EXPECT_TRUE(push().isAlreadySubscribed("conv-1")) << "listed at once, before the service answers";
    world.drain();
    EXPECT_FALSE(push().isAlreadySubscribed("conv-1"));
    EXPECT_TRUE(subscribed().empty());

    push().registerForPushChannel("conv-1");
    world.drain();
    EXPECT_EQ(storedList(), "conv-1");
    EXPECT_EQ(subscribed(), Topics{"conv-1"});
}

TEST_F(PushManagerTest, ATopicDroppedWithoutNetworkLeavesTheListAtOnceAndTheServiceAtTheNextChance) {
    for (const std::string topic : {"conv-1", "conv-2"}) push().registerForPushChannel(topic);
    world.drain();
    world.world().setReachable(phone, false);
    for (const std::string topic : {"conv-1", "conv-2"}) push().unRegisterForPushChannel(topic);
    world.drain();
    EXPECT_EQ(storedList(), "");
    EXPECT_TRUE(push().isDropped("conv-1"));
    EXPECT_TRUE(push().isDropped("conv-2"));
    EXPECT_EQ(subscribed(), (Topics{"conv-1", "conv-2"})) << "the service cannot have heard";

    // Back online, followed again before the service heard: no longer dropped. The next start asks the
    // service again for what still is.
    world.world().setReachable(phone, true);
    push().registerForPushChannel("conv-2");
    EXPECT_FALSE(push().isDropped("conv-2"));
    push().initialize();
    world.drain();
    EXPECT_FALSE(push().isDropped("conv-1"));
    EXPECT_EQ(subscribed(), Topics{"conv-2"});
    EXPECT_EQ(storedList(), "conv-2");
}

TEST_F(PushManagerTest, PermissionIsAskedAndTheDeviceRegisters) {
    std::optional<std::string> deviceToken;
    push().registerForPushNotifications([&](const platform::Result<std::string>& token) { deviceToken = token.value; });
    world.drain();
    EXPECT_EQ(phone.shared<platform::cloud::PushClient>().permission(), true);
    EXPECT_TRUE(deviceToken && !deviceToken->empty());
}

// A sending host on 127.0.0.1 that keeps what it received.
class SendingHost {
public:
    explicit SendingHost(platform::World& world) {
        auto started = platform::net::LoopbackServer::start(
            world, {{"POST", "/push/send", [this](const platform::net::LoopbackRequest& request) {
                         std::lock_guard lock(mutex_);
                         received_.push_back(request);
                         return platform::net::LoopbackResponse{};
                     }}});
        EXPECT_TRUE(started.ok());
        if (started.ok()) server_ = std::move(*started.value);
    }
    std::vector<platform::net::LoopbackRequest> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::string origin() const { return server_ ? server_->url() : ""; }

private:
    mutable std::mutex mutex_;
    std::vector<platform::net::LoopbackRequest> received_;
    std::unique_ptr<platform::net::LoopbackServer> server_;
};

TEST_F(PushManagerTest, APublicationNeedsBothDeploymentValuesAndNeverLogsTheKey) {
    const std::string key = "AIzaSyTestServerKey0123456789abcdefghij";
    SendingHost host(world.world());
    struct Case {
        std::string key;
        std::string host;
        bool sent;
    };
    const Case cases[] = {{"", "", false}, {key, "", false}, {"", host.origin(), false}, {key, host.origin(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::string(c.key.empty() ? "unset" : "set") + ", host " + (c.host.empty() ? "unset" : "set"));
        world.world().setSetting(kPushServerKeySetting, c.key);
        world.world().setSetting(kPushSendHostSetting, c.host);
        const auto error = push().sendPushTopic("test_marsek_news_ALL", "Body", "Title", "unused");
        world.drain();
        EXPECT_EQ(error.has_value(), !c.sent);
        EXPECT_EQ(host.received().size(), c.sent ? 1u : 0u);
    }
    const auto received = host.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].headers.at("authorization"), "key=" + key);
    EXPECT_EQ(received[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(platform::textOf(received[0].body)),
              (nlohmann::json{{"topic", "/topics/test_marsek_news_ALL"},
                              {"priority", "high"},
                              {"notification", {{"body", "Body"}, {"title", "Title"}}}}));
    EXPECT_FALSE(log.contains(key));
}

// The service set its damaged registrations file aside: the phone's kept token is unknown there, and the
// topics listed under it are subscribed again under the token the next start registers.
TEST(PushManagerRestartTest, EveryListedTopicIsSubscribedAgainUnderTheNewToken) {
    TestWorld world;
    const Topics listed{"conversation-1", "invitations_u1", kNewsAll};
    std::string firstToken;
    {
        platform::Device& phone = world.device("phone");
        platform::DeviceScope scope(phone);
        MyTandivo::pushManager().initialize();
        for (const std::string& topic : listed) MyTandivo::pushManager().registerForPushChannel(topic);
        phone.shared<platform::cloud::PushClient>().registrationToken([&](const auto& answer) {
            if (answer.ok()) firstToken = *answer.value;
        });
        world.drain();
        ASSERT_EQ(world.world().shared<platform::cloud::PushServer>().topicsOf("phone"), listed);
        ASSERT_FALSE(firstToken.empty());
    }
    std::ofstream(world.folder() / "push" / "registrations.json", std::ios::trunc) << "{\"torn";
    world.restart();

    platform::Device& phone = world.device("phone");
    platform::DeviceScope scope(phone);
    MyTandivo::pushManager().initialize();
    auto& server = world.world().shared<platform::cloud::PushServer>();
    ASSERT_TRUE(server.topicsOf("phone").empty()) << "the fresh file holds nobody";
    std::optional<std::string> token;
    phone.shared<platform::cloud::PushClient>().registrationToken([&](const auto& answer) {
        if (answer.ok()) token = *answer.value;
    });
    world.drain();
    ASSERT_TRUE(token);
    EXPECT_NE(*token, firstToken);
    EXPECT_TRUE(server.knowsToken(*token));
    EXPECT_EQ(MyTandivo::pushManager().getPushToken(), *token);
    EXPECT_EQ(server.topicsOf("phone"), listed);
    EXPECT_EQ(phone.shared<platform::UserDefaults>().stringValue(KEY_ALL_PUSH_SUBSCRIPTIONS),
              "conversation-1,invitations_u1," + kNewsAll)
        << "the list as it was";
}

}  // namespace
}  // namespace tandivo::test
