#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/video/video_hub.h"
#include "tests/support/test_world.h"

namespace platform::video {
namespace {

// A Device signed in as a new member of the World's auth service, as the hub checks who a Device is.
std::shared_ptr<Device> signedInDevice(World& world, const std::string& name) {
    const auto session = world.shared<cloud::AuthServer>().signUp(name + "@example.com", "secret1");
    EXPECT_TRUE(session.ok());
    auto device = world.makeDevice(name);
    if (session.ok()) device->credentials().set({session.value->user.uid, session.value->idToken, 0});
    return device;
}

// A connection hears the hub's events in the order the hub made them, whichever threads made them. Each round a
// newcomer connects on one queue while another queue ends the only publisher the moment it sees the newcomer
// admitted: the newcomer hears it is connected, of the stream, then of its end. (The window in which the
// events of the two threads could cross is short: the rounds repeat to meet it.)
TEST(VideoHubThreadedTest, ANewcomerHearsAStreamEndAfterItsCreation) {
    constexpr int kRounds = 100;
    tandivo::test::TempFolder folder;
    // Before the World: its threads may still deliver while it goes.
    std::mutex mutex;
    std::vector<std::string> heard;  // guarded by mutex: what the newcomers heard, one line per event
    std::atomic<int> roundsDone = 0;
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
    options.mode = WorldOptions::Mode::Threaded;
    options.settings = {{"auth.pbkdf2Iterations", "2"}};
    auto world = World::create(options);
    auto publisher = signedInDevice(*world, "publisher");
    auto newcomer = signedInDevice(*world, "newcomer");
    VideoHub& hub = world->shared<VideoHub>();
    const std::string session = hub.createSessionId();
    const auto join = [&](Device& device, VideoHub::Receiver receiver) {
        return VideoHub::Join{hub.projectKey(), session, hub.issueToken(session, device.credentials().get().userId),
                              device.weak_from_this(), std::move(receiver), ""};
    };
    for (int round = 0; round < kRounds; ++round) {
        const uint64_t publishing = hub.connect(join(*publisher, [](const VideoHubEvent&) {}));
        ASSERT_TRUE(hub.publish(publishing, "", true, true).ok()) << "round " << round;
        std::atomic<uint64_t> listening = 0;
        world->globalQueue().async([&] {
            listening = hub.connect(join(*newcomer, [&](const VideoHubEvent& event) {
                static const char* const kNames[] = {"connected", "disconnected", "failed", "created", "changed",
                                                     "destroyed", "subscriber", "subscriber failed", "publisher failed"};
                std::lock_guard lock(mutex);
                heard.push_back(kNames[static_cast<int>(event.kind)]);
            }));
        });
        world->globalQueue().async([&] {
            while (hub.connectionCount() < 2) {
            }
            EXPECT_FALSE(hub.disconnect(publishing));
            ++roundsDone;
        });
        ASSERT_TRUE(world->waitFor([&] { return roundsDone == round + 1 && listening != 0; }, 20000)) << "round " << round;
        world->drain();
        EXPECT_FALSE(hub.disconnect(listening));
    }
    world->drain();
    std::lock_guard lock(mutex);
    std::vector<std::string> expected;
    for (int round = 0; round < kRounds; ++round) expected.insert(expected.end(), {"connected", "created", "destroyed", "disconnected"});
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace platform::video
