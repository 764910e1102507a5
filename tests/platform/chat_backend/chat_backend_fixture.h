#pragma once
// What the chat backend's tests share: a World with the application's and the chat engine's rules loaded as
// the executable loads them, the backend running, and members acting as raw clients of the cloud (a Device
// signed in under the member's uid), tenant "chat".
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/net/service_loader.h"
#include "tests/support/test_world.h"

namespace platform::chat_backend::test {

using nlohmann::json;

inline constexpr const char* kTenant = "chat";

// The World and the members' roads into it, on their own for a test that plays a scene more than once.
class ChatBackendScene {
public:
    explicit ChatBackendScene(std::map<std::string, std::string> settings = {})
        : world(withDefaults(std::move(settings))) {
        EXPECT_FALSE(tandivo::MyTD_CloudRules::loadRules(world.world()));
        EXPECT_TRUE(backend().address().ok());
    }

    ChatBackendService& backend() { return world.world().shared<ChatBackendService>(); }
    cloud::DatabaseServer& server() { return world.world().shared<cloud::DatabaseServer>(); }

    // The Device of member uid, signed in on first use.
    Device& member(const std::string& uid) {
        if (!tokens.contains(uid)) {
            auto& auth = world.world().shared<cloud::AuthServer>();
            auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
            EXPECT_TRUE(session.ok());
            tokens[uid] = session.value->idToken;
            world.device(uid).credentials().set({uid, tokens[uid]});
        }
        return *world.devicePtr(uid);
    }

    // The identity token of member uid.
    std::string token(const std::string& uid) {
        member(uid);
        return tokens[uid];
    }

    // path below apps/chat/.
    static std::string chat(const std::string& path) { return std::string("apps/") + kTenant + "/" + path; }
    json value(const std::string& path) { return server().value(chat(path)); }

    // uid sets (or, with merge, updates) path below apps/chat/ and the World settles; answers the refusal, if any.
    std::optional<Error> write(const std::string& uid, const std::string& path, const json& data, bool merge = false) {
        return writeFrom(member(uid), path, data, merge);
    }
    // The same from device, as whoever it is signed in as.
    std::optional<Error> writeFrom(Device& device, const std::string& path, const json& data, bool merge = false) {
        std::optional<std::optional<Error>> answer;
        auto ref = cloud::Database::of(device).reference(chat(path));
        const auto done = [&answer](const OptionalError& error, const cloud::DatabaseReference&) { answer = error; };
        merge ? ref.updateChildValues(data, done) : ref.setValue(data, done);
        world.drain();
        EXPECT_TRUE(answer.has_value()) << "no answer for " << path;
        return answer.value_or(std::nullopt);
    }

    // A text message as the engine's client writes it into its own copy.
    static json textMessage(const std::string& text, const std::string& channel = "direct") {
        return {{"text", text}, {"type", "text"}, {"channel_type", channel}, {"timestamp", {{".sv", "timestamp"}}},
                {"sender_fullname", "Sender Name"}};
    }

    // The HTTP status the backend answers to method on path (after its base address), with token as bearer
    // and an empty JSON object as the body.
    int call(const std::string& method, const std::string& path, const std::optional<std::string>& token) {
        Device& caller = world.device("http-caller");
        std::optional<int> status;
        net::UrlRequest request{.url = *backend().address().value + path, .method = method};
        if (token) request.headers["Authorization"] = "Bearer " + *token;
        request.headers["Content-Type"] = "application/json";
        request.body = bytesOf("{}");
        caller.runAsMain([&] {
            caller.shared<net::ServiceLoader>().fetch(request, [&status](net::UrlResult result) {
                status = result.ok() ? result.response->status : static_cast<int>(result.error->userInfo->value("status", 0));
            });
        });
        EXPECT_TRUE(world.waitFor([&] { return status.has_value(); })) << method << " " << path;
        return status.value_or(0);
    }

    tandivo::test::TestWorld world;
    std::map<std::string, std::string> tokens;

private:
    static std::map<std::string, std::string> withDefaults(std::map<std::string, std::string> settings) {
        settings.emplace("auth.pbkdf2Iterations", "2");
        return settings;
    }
};

class ChatBackendTest : public ::testing::Test, public ChatBackendScene {
protected:
    explicit ChatBackendTest(std::map<std::string, std::string> settings = {}) : ChatBackendScene(std::move(settings)) {}
};

}  // namespace platform::chat_backend::test
