// The authentication service's roads: a member signing up, and one signing in, through her phone's client in a
// World holding as many accounts as the history, each signed in once, as a large community's.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// A walk a fault could add: every account of the World read, without a count of its own.
constexpr const char* kAccountsReadWhole = "every account of the World read";

constexpr const char* kPassword = "harbour lights";

std::string addressOf(int n) { return "member-" + std::to_string(n) + "@example.com"; }

// The World's accounts made by the service itself, the chat backend keeping each one's contact as it does.
class AccountsScene : public RoadScene {
public:
    explicit AccountsScene(int history) {
        world_.world().shared<platform::chat_backend::ChatBackendService>();
        for (int n = 0; n < history; ++n) EXPECT_TRUE(auth().signUp(addressOf(n), kPassword).ok());
        world_.drain();
    }

    std::vector<std::string> seedableWalks() const override { return {kAccountsReadWhole}; }
    void seedWalk(const std::string& name) override { seeded_.push_back(name); }

protected:
    platform::cloud::AuthServer& auth() { return world_.world().shared<platform::cloud::AuthServer>(); }

    // The member's phone asks, and what the ask starts settles; answers whether she is signed in.
    bool ask(void (platform::cloud::AuthClient::*road)(const std::string&, const std::string&, platform::cloud::AuthClient::UserCompletion),
             const std::string& email) {
        std::optional<bool> signedIn;
        (world_.device("phone").shared<platform::cloud::AuthClient>().*road)(
            email, kPassword, [&](const auto& answer) { signedIn = answer.ok(); });
        world_.drain();
        for (const auto& seeded : seeded_) {
            if (seeded == kAccountsReadWhole) auth().accounts();
        }
        return signedIn.value_or(false);
    }

private:
    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::vector<std::string> seeded_;
};

class SignUpScene : public AccountsScene {
public:
    using AccountsScene::AccountsScene;
    void walk() override { EXPECT_TRUE(ask(&platform::cloud::AuthClient::signUp, "newcomer@example.com")); }
};

class SignInScene : public AccountsScene {
public:
    using AccountsScene::AccountsScene;
    void walk() override { EXPECT_TRUE(ask(&platform::cloud::AuthClient::signIn, addressOf(7))); }
};

}  // namespace

std::vector<MemberRoad> authRoads() {
    return {sceneRoad<SignUpScene>("auth: a member signs up"), sceneRoad<SignInScene>("auth: a member signs in")};
}

}  // namespace tandivo::test
