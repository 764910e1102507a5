// The chat backend's roads: a group of ten members in a World holding as many accounts as the history, as a
// large community's, and the backend copying one member's message to the others.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "tests/support/json.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// A walk a fault could add: every account of the World read, without a count of its own.
constexpr const char* kAccountsReadWhole = "every account of the World read";

constexpr int kMembers = 10;

std::string accountId(int n) { return "member-" + std::to_string(n); }

// The group's members are the first ten accounts, the owner the first; the others are nobody's in it.
class FanOutScene : public RoadScene {
public:
    explicit FanOutScene(int history) {
        world_.world().shared<platform::chat_backend::ChatBackendService>();
        auto& auth = world_.world().shared<platform::cloud::AuthServer>();
        std::string senderToken;
        for (int n = 0; n < kMembers + history; ++n) {
            const auto session = auth.signInWithCustomToken(*auth.mintCustomToken(accountId(n)).value);
            EXPECT_TRUE(session.ok());
            if (n == 0 && session.ok()) senderToken = session.value->idToken;
        }
        json members = json::object();
        for (int n = 0; n < kMembers; ++n) members[accountId(n)] = 1;
        EXPECT_FALSE(database().setValue("apps/chat/groups/g1",
                                         {{"owner", accountId(0)}, {"name", "Harbour"}, {"members", members}}));
        world_.drain();
        world_.device("sender").credentials().set({accountId(0), senderToken});
    }

    void walk() override {
        platform::cloud::Database::of(world_.device("sender"))
            .reference("apps/chat/users/" + accountId(0) + "/messages/g1/m1")
            .setValue({{"text", "hello"}, {"type", "text"}, {"channel_type", "group"}, {"timestamp", 1765584000000}});
        world_.drain();
        for (const auto& seeded : seeded_) {
            if (seeded == kAccountsReadWhole) world_.world().shared<platform::cloud::AuthServer>().accounts();
        }
        world_.drain();
        // Every other member has the copy.
        EXPECT_EQ(database().value("apps/chat/users/" + accountId(kMembers - 1) + "/messages/g1/m1/text"), "hello");
    }

    std::vector<std::string> seedableWalks() const override { return {kAccountsReadWhole}; }
    void seedWalk(const std::string& name) override { seeded_.push_back(name); }

private:
    platform::cloud::DatabaseServer& database() { return world_.world().shared<platform::cloud::DatabaseServer>(); }

    TestWorld world_;
    std::vector<std::string> seeded_;
};

}  // namespace

std::vector<MemberRoad> chatBackendRoads() {
    return {sceneRoad<FanOutScene>("chat backend: a member's message fans out to a group of ten")};
}

}  // namespace tandivo::test
