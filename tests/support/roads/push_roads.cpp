// The push service's roads: a member's phone registering for pushes and subscribing a topic, and a message sent
// to a topic the phone follows, in a World where as many Devices as the history registered already, as a large
// community's.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/runtime/subscription.h"
#include "tests/support/file_text.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// A walk a fault could add: the registrations file read whole, as a change writing it anew would, without a
// count of its own.
constexpr const char* kRegistrationsReadWhole = "the registrations file read whole";

// A World where as many Devices as the history registered already, each following a topic of its own, kept in
// the service's file as it writes them (made there rather than one change at a time, which a history of 100,000
// would take minutes to write) and read at the World's start.
class PushScene : public RoadScene {
public:
    explicit PushScene(int history) {
        const auto signedOut = nlohmann::json{{"uid", ""}, {"email", ""}, {"generation", 0}};
        const auto record = [&](size_t i) -> nlohmann::json {
            const std::string n = std::to_string(i / 2);
            const std::string token = "token-" + n;
            if (i % 2 == 0) return {{"token", token}, {"device", "device-" + n}, {"holder", signedOut}};
            return {{"token", token}, {"topic", "chat_" + n}, {"member", signedOut}};
        };
        const auto file = world_.world().dataFolder() / "push" / "registrations.json";
        EXPECT_FALSE(platform::ensureFolder(file.parent_path()));
        const std::string text = platform::checkedListText(nlohmann::json::object(), "records", size_t(history) * 2, record);
        EXPECT_FALSE(platform::writeFileAtomically(file, platform::bytesOf(text), 0600));
        world_.restart();
        EXPECT_TRUE(push().knowsToken("token-" + std::to_string(history - 1)));
    }

    std::vector<std::string> seedableWalks() const override { return {kRegistrationsReadWhole}; }
    void seedWalk(const std::string& name) override { seeded_.push_back(name); }

protected:
    void walkSeeded() {
        for (const auto& seeded : seeded_) {
            if (seeded == kRegistrationsReadWhole) {
                EXPECT_FALSE(fileText(world_.world().dataFolder() / "push" / "registrations.json").empty());
            }
        }
    }
    platform::cloud::PushClient& phone() { return world_.device("phone").shared<platform::cloud::PushClient>(); }
    platform::cloud::PushServer& push() { return world_.world().shared<platform::cloud::PushServer>(); }

    TestWorld world_;
    std::vector<std::string> seeded_;
};

// The member's phone registers and subscribes to a topic.
class RegisterScene : public PushScene {
public:
    using PushScene::PushScene;

    void walk() override {
        std::optional<platform::OptionalError> subscribed;
        phone().subscribe("news_ALL", [&](const platform::OptionalError& error) { subscribed = error; });
        world_.drain();
        walkSeeded();
        ASSERT_TRUE(subscribed.has_value());
        EXPECT_EQ(*subscribed, std::nullopt);
    }
};

// A message of the member's conversation, sent to its topic, which the member's phone alone follows.
class SendToTopicScene : public PushScene {
public:
    explicit SendToTopicScene(int history) : PushScene(history) {
        std::optional<platform::OptionalError> subscribed;
        phone().subscribe("conversation_ana_bruno", [&](const platform::OptionalError& error) { subscribed = error; });
        world_.drain();
        EXPECT_TRUE(subscribed.has_value() && !subscribed->has_value());
        listening_ = phone().observeMessages([this](const platform::cloud::PushMessage&) { ++received_; });
    }

    void walk() override {
        platform::cloud::PushMessage message;
        message.body = "Ciao";
        const auto sent = push().sendToTopic("conversation_ana_bruno", message);
        world_.drain();
        walkSeeded();
        ASSERT_TRUE(sent.ok());
        EXPECT_EQ(*sent.value, 1);
        EXPECT_EQ(received_, 1);
    }

private:
    platform::Subscription listening_;
    int received_ = 0;
};

}  // namespace

std::vector<MemberRoad> pushRoads() {
    return {sceneRoad<RegisterScene>("push: a device registers"), sceneRoad<SendToTopicScene>("push: a message sent to a topic")};
}

}  // namespace tandivo::test
