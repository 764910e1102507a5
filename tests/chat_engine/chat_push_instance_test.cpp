/*
 * Drives registerForNotifications and removeInstanceId on device a, then reads the database server
 * directly to see what is left under the member's instances node. SetUp loads the rules and signs
 * account A in; each test picks the session user the engine runs for, so the two identities can
 * agree or differ, or the session user can be missing. Calls run through onMain, and their effects
 * are checked only after world.drain().
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/cloud/push/client.h"
#include "platform/foundation/log.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

class ChatPushInstanceTest : public ChatFixture {
protected:
    void SetUp() override {
        loadChatRules();
        signIn(a, "A");
        // Pinned so that the stored language is known: it-IT ends up as "it".
        pinLocale(a, "it-IT", "Europe/Rome");
    }
    // The answer may arrive after onMain returns, so the world is drained before the local is
    // returned; an answer without a value gives an empty string.
    std::string registrationToken() {
        std::string token;
        onMain([&] {
            a.shared<platform::cloud::PushClient>().registrationToken(
                [&](const platform::Result<std::string>& answer) { token = answer.value.value_or(""); });
        });
        world.drain();
        return token;
    }
    nlohmann::json instances() {
        return world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/A/instances");
    }
};

TEST_F(ChatPushInstanceTest, RegistrationWritesTheInstanceNodeUnderTheTokenAndRemovalTakesItAway) {
    platform::LogCapture log;
    configureSignedIn(a, "A");
    onMain([] { ChatManager::getInstance()->registerForNotifications(); });
    world.drain();
    const std::string token = registrationToken();
    ASSERT_FALSE(token.empty());

    const nlohmann::json node = instances()[token];
    std::set<std::string> keys;
    for (const auto& item : node.items()) keys.insert(item.key());
    // The whole key set is compared, so an extra field fails here just as a missing one does.
    EXPECT_EQ(keys, (std::set<std::string>{"app_name", "device_model", "language", "platform", "platform_version"}));
    EXPECT_EQ(node["app_name"], "Tandivo");
    EXPECT_EQ(node["language"], "it");
    EXPECT_EQ(node["platform"], "iOS");
    EXPECT_FALSE(node["device_model"].get<std::string>().empty());
    EXPECT_FALSE(node["platform_version"].get<std::string>().empty());

    onMain([] { ChatManager::getInstance()->removeInstanceId(); });
    world.drain();
    // The token was the only child, so the instances node goes with it and reads as null, not as
    // an empty object.
    EXPECT_TRUE(instances().is_null());
    EXPECT_TRUE(log.contains("instanceId (registration token) removed"));
    // The token is the Device's push address: a short prefix at most, also inside logged paths.
    EXPECT_FALSE(log.contains(token.substr(0, 12)));
}

TEST_F(ChatPushInstanceTest, WithoutASessionUserNothingIsWrittenAndEachStopsWithItsLogLine) {
    platform::LogCapture log;
    onMain([] { ChatManager::configure(); });  // no session user
    onMain([] { ChatManager::getInstance()->registerForNotifications(); });
    world.drain();
    EXPECT_TRUE(log.contains("No user is signed in for push notifications."));
    EXPECT_TRUE(instances().is_null());

    onMain([] { ChatManager::getInstance()->removeInstanceId(); });
    world.drain();
    EXPECT_TRUE(log.contains("ERROR: CAN'T REMOVE THE INSTANCE IF LOGGED USER IS NULL."));
}

TEST_F(ChatPushInstanceTest, AnotherMembersNodeIsNotWritable) {
    // The session user is set by the host; the rules still hold the write to the signed-in account's own node.
    platform::LogCapture log;
    // SetUp signed in A, so this write to users/B is made with A's credentials.
    configureSignedIn(a, "B");
    onMain([] { ChatManager::getInstance()->registerForNotifications(); });
    world.drain();
    EXPECT_TRUE(world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/B/instances").is_null());
    EXPECT_TRUE(log.contains("instanceId not saved"));
    EXPECT_FALSE(log.contains(registrationToken().substr(0, 12)));
}

}  // namespace
}  // namespace tandivo::chat::test
