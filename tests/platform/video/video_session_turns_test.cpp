// The video session service draws its session ids from the World's stream while Devices draw from it too: the
// call takes its turn among the Devices' tasks as the seed orders them, so one seed gives the same ids and the
// same draws of the others at every run, however fast the call travels.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/crypto.h"
#include "platform/net/service_loader.h"
#include "platform/video/video_session_cipher.h"
#include "platform/video/video_session_service.h"
#include "tests/platform/video/video_session_test_client.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// What one run saw: the session ids the phone was given, and what the other Device drew meanwhile.
struct Played {
    std::vector<std::string> sessionIds;
    std::vector<std::string> drawnMeanwhile;
    bool operator==(const Played&) const = default;
};

// The other Device draws a short id a task, each task queueing the next, until stop is set.
void drawUntil(platform::Device& device, std::shared_ptr<bool> stop, std::shared_ptr<std::vector<std::string>> drawn) {
    device.mainQueue().async([&device, stop, drawn] {
        if (*stop) return;
        drawn->push_back(platform::media::crypto::hex(platform::media::crypto::randomBytes(device.world(), 4)));
        drawUntil(device, stop, drawn);
    });
}

Played playOnce() {
    TestWorld testWorld;  // no passes: the answers come as the service drew them
    auto& service = testWorld.world().shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    EXPECT_TRUE(addresses.ok());
    if (!addresses.ok()) return {};
    platform::Device& phone = testWorld.device("phone");
    platform::Device& other = testWorld.device("other");

    auto stop = std::make_shared<bool>(false);
    auto drawn = std::make_shared<std::vector<std::string>>();
    {
        platform::DeviceScope scope(other);
        drawUntil(other, stop, drawn);
    }
    // The stream has moved on before the first call, whichever Device the seed lets run first.
    EXPECT_TRUE(testWorld.waitFor([&] { return !drawn->empty(); }));
    Played run;
    for (const std::string conversation : {"-Nconv0001", "-Nconv0002"}) {
        const int64_t now = testWorld.world().nowMs();
        const std::string query = "?conversationId=" + percentEncoded(conversation) + "&userId=uid_alice&timestamp=" +
                                  std::to_string(now) + "&checksum=" +
                                  platform::video::requestChecksum(conversation, now, "", "uid_alice");
        std::optional<platform::net::UrlResult> result;
        phone.runAsMain([&] {
            phone.shared<platform::net::ServiceLoader>().fetch(
                {.url = addresses.value->session1v1 + query, .maxBytes = 4096},
                [&result](platform::net::UrlResult answer) { result = std::move(answer); });
        });
        EXPECT_TRUE(testWorld.waitFor([&] { return result.has_value(); }));
        if (!result || !result->ok()) return {};
        run.sessionIds.push_back(nlohmann::json::parse(platform::textOf(result->body)).value("sessionId", ""));
    }
    *stop = true;
    testWorld.drain();
    run.drawnMeanwhile = *drawn;
    return run;
}

TEST(VideoSessionTurnsTest, ASeedGivesTheSameSessionIdsWhileAnotherDeviceDraws) {
    const Played first = playOnce();
    ASSERT_EQ(first.sessionIds.size(), 2u);
    EXPECT_EQ(first.sessionIds[0].size(), 32u) << first.sessionIds[0];
    EXPECT_NE(first.sessionIds[0], first.sessionIds[1]);
    EXPECT_FALSE(first.drawnMeanwhile.empty());
    for (int again = 0; again < 4; ++again) {
        const Played next = playOnce();
        EXPECT_EQ(next.sessionIds, first.sessionIds) << "run " << again + 2;
        EXPECT_EQ(next.drawnMeanwhile, first.drawnMeanwhile) << "run " << again + 2;
    }
}

}  // namespace
}  // namespace tandivo::test
