#pragma once
// A World with Devices that sign up and use the storage service through their clients, as members do.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/storage/client.h"
#include "platform/cloud/storage/server.h"
#include "platform/net/url_loader.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

// n bytes of a repeating pattern, so that a misplaced piece shows.
inline platform::Bytes pattern(size_t n) {
    platform::Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// What fetching an address with the Device's UrlLoader gave: the body, or the HTTP status of a refusal.
struct Fetched {
    platform::Bytes body;
    std::string contentType;
    int status = 0;  // 200, or the refusing status; -1 for any other failure
};

class StorageTest : public ::testing::Test {
protected:
    TestWorld t{{{"auth.pbkdf2Iterations", "2"}}};

    platform::cloud::StorageClient& storage(const std::string& device) { return t.device(device).shared<platform::cloud::StorageClient>(); }

    // Signs a new account in on the Device and answers its uid.
    std::string signUp(const std::string& device) {
        std::string uid;
        t.device(device).shared<platform::cloud::AuthClient>().signUp(device + "@example.com", "secret1", [&](const auto& answer) {
            if (answer.ok()) uid = answer.value->uid;
        });
        t.drain();
        EXPECT_FALSE(uid.empty());
        return uid;
    }
    // The Device's member proves its address with the code mailed to it; its identity token is renewed.
    void proveAddress(const std::string& device) {
        auto& auth = t.world().shared<platform::cloud::AuthServer>();
        EXPECT_FALSE(auth.sendEmailVerification(device + "@example.com"));
        EXPECT_FALSE(auth.confirmEmailVerification(auth.emailVerificationOutbox().back().code));
        t.device(device).shared<platform::cloud::AuthClient>().idToken(true, [](const auto&) {});
        t.drain();
    }
    platform::Result<platform::cloud::StorageMetadata> put(const std::string& device, const std::string& path, const platform::Bytes& bytes,
                                std::optional<std::string> type = std::nullopt) {
        std::optional<platform::Result<platform::cloud::StorageMetadata>> answer;
        storage(device).put(path, bytes, std::move(type), nullptr, [&](const platform::Result<platform::cloud::StorageMetadata>& got) { answer = got; });
        t.drain();
        return answer.value_or(platform::Result<platform::cloud::StorageMetadata>::failure(platform::Error{"test", -1, "no answer"}));
    }
    platform::Result<std::string> address(const std::string& device, const std::string& path) {
        std::optional<platform::Result<std::string>> answer;
        storage(device).downloadAddress(path, [&](const platform::Result<std::string>& got) { answer = got; });
        t.drain();
        return answer.value_or(platform::Result<std::string>::failure(platform::Error{"test", -1, "no answer"}));
    }
    Fetched fetch(const std::string& device, const std::string& url) {
        Fetched fetched;
        t.device(device).shared<platform::net::UrlLoader>().fetch(platform::net::UrlRequest{url}, [&](const platform::net::UrlResult& result) {
            if (result.ok()) {
                const auto& headers = result.response->headers;
                const auto type = headers.find("content-type");
                fetched = Fetched{result.body, type == headers.end() ? "" : type->second, result.response->status};
            } else {
                fetched.status = result.error->userInfo->value("status", -1);
            }
        });
        t.drain();
        return fetched;
    }
    void setRules(const char* json) { ASSERT_FALSE(t.world().shared<platform::cloud::StorageServer>().setRules(nlohmann::json::parse(json))); }
};

}  // namespace tandivo::test
