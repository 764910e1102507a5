// Every id, key and token the cloud hands out in a test's World comes from the World's seed: the same run
// gives the same ids, so a screen that shows one draws the same picture at every run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// What one fresh run hands out: a member's id and tokens, generated child keys, a UUID and raw bytes.
std::vector<std::string> idsOfARun(uint64_t seed) {
    TempFolder folder;
    platform::WorldOptions options = TestWorld::seededOptions(folder.path());
    options.seed = seed;
    auto world = platform::World::create(options);
    auto phone = world->makeDevice("phone");
    platform::DeviceScope scope(*phone);

    std::vector<std::string> ids;
    const auto session = world->shared<platform::cloud::AuthServer>().signUp("ada@example.org", "a long password");
    EXPECT_TRUE(session.ok());
    if (session.ok()) {
        ids.push_back(session.value->user.uid);
        ids.push_back(session.value->refreshToken);
    }
    auto list = platform::cloud::Database::of(*phone).reference("items");
    for (int n = 0; n < 3; ++n) ids.push_back(list.childByAutoId().key().value_or(""));
    world->advance(1);
    ids.push_back(list.childByAutoId().key().value_or(""));
    ids.push_back(platform::media::crypto::randomUuid(*world));
    ids.push_back(platform::media::crypto::hex(platform::media::crypto::randomBytes(*world, 8)));
    world->drain();
    return ids;
}

TEST(SeededIdsTest, ARunGivesTheSameIdsAtEveryRunAndAnotherSeedOthers) {
    const uint64_t seed = TestWorld::seedFromEnvironment();
    const auto first = idsOfARun(seed);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(idsOfARun(seed), first);
    const auto other = idsOfARun(seed + 1);
    ASSERT_EQ(other.size(), first.size());
    for (size_t index = 0; index < first.size(); ++index) EXPECT_NE(other[index], first[index]) << index;
    // Keys made in one millisecond still count up, and keep the time order.
    EXPECT_LT(first[2], first[3]);
    EXPECT_LT(first[3], first[4]);
    EXPECT_LT(first[4], first[5]);
}

TEST(SeededIdsTest, AWorldStartedAgainOnItsFolderHandsOutNoIdItHandedOutBefore) {
    TestWorld world;
    const auto before = platform::media::crypto::randomUuid(world.world());
    world.restart();
    EXPECT_NE(platform::media::crypto::randomUuid(world.world()), before);
}

// Two threaded Worlds of the same seed, each on a fresh folder of its own: a seeded stream would hand both the
// same bytes.
TEST(SeededIdsTest, AThreadedWorldDrawsFromTheSystemsGenerator) {
    const auto drawnByAFreshWorld = [] {
        TempFolder folder;
        platform::WorldOptions options = TestWorld::seededOptions(folder.path());
        options.mode = platform::WorldOptions::Mode::Threaded;
        options.threads = 1;
        auto world = platform::World::create(options);
        EXPECT_TRUE(platform::media::crypto::randomBytes(*world, 0).empty());
        return platform::media::crypto::randomBytes(*world, 32);
    };
    const auto drawn = drawnByAFreshWorld();
    EXPECT_EQ(drawn.size(), 32u);
    EXPECT_NE(drawnByAFreshWorld(), drawn);
}

}  // namespace
}  // namespace tandivo::test
