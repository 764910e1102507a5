// The push service's road: a member's phone registering for pushes and subscribing a topic, in a World where
// as many Devices as the history already did, as a large community's.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// A walk a fault could add: every registration of the World read, without a count of its own.
constexpr const char* kRegistrationsReadWhole = "every registration of the World read";

class RegisterScene : public RoadScene {
public:
    explicit RegisterScene(int history) {
        for (int n = 0; n < history; ++n) {
            EXPECT_EQ(push().subscribe(push().registerDevice("device-" + std::to_string(n)), "news_ALL"), std::nullopt);
        }
    }

    std::vector<std::string> seedableWalks() const override { return {kRegistrationsReadWhole}; }
    void seedWalk(const std::string& name) override { seeded_.push_back(name); }

    void walk() override {
        auto& client = world_.device("phone").shared<platform::cloud::PushClient>();
        std::optional<platform::OptionalError> subscribed;
        client.subscribe("news_ALL", [&](const platform::OptionalError& error) { subscribed = error; });
        world_.drain();
        for (const auto& seeded : seeded_) {
            // Sent to a topic nobody follows: every registration looked at, none reached.
            if (seeded == kRegistrationsReadWhole) {
                EXPECT_EQ(*push().sendToTopic("nobody_follows", {}).value, 0);
            }
        }
        ASSERT_TRUE(subscribed.has_value());
        EXPECT_EQ(*subscribed, std::nullopt);
    }

private:
    platform::cloud::PushServer& push() { return world_.world().shared<platform::cloud::PushServer>(); }

    TestWorld world_;
    std::vector<std::string> seeded_;
};

}  // namespace

std::vector<MemberRoad> pushRoads() { return {sceneRoad<RegisterScene>("push: a device registers")}; }

}  // namespace tandivo::test
