// The Device's request journal on the executable's threaded World: the writes one task makes together reach
// the disk in one flush, as they do in the tests' World, instead of each waiting for the flush before it.
#include <atomic>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/foundation/work_count.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

// The burst arrives as one task of the main queue (a screen saving a batch) or as a task each, all queued
// by one task before the first runs (a hundred events answered one by one).
TEST(DatabaseJournalFlushTest, ABurstOfOfflineWritesIsFlushedOnceOnTheThreadedWorld) {
    for (const bool taskEach : {false, true}) {
        SCOPED_TRACE(taskEach ? "a task each" : "one task");
        tandivo::test::TempFolder folder;
        WorldOptions options;
        options.dataFolder = folder.path();
        options.mode = WorldOptions::Mode::Threaded;
        options.threads = 4;
        auto world = World::create(options);
        auto phone = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*phone).setPersistenceEnabled(true));
        world->setReachable(*phone, false);

        const uint64_t before = workDone(Work::JournalSyncs);
        std::atomic<int> made{0};
        const auto write = [&made](int n) {
            Database::of(Device::current()).reference("items").child("i" + std::to_string(n)).setValue(n);
            ++made;
        };
        {
            DeviceScope scope(*phone);
            phone->mainQueue().async([write, taskEach] {
                for (int n = 0; n < 100; ++n) {
                    if (taskEach) {
                        Device::current().mainQueue().async([write, n] { write(n); });
                    } else {
                        write(n);
                    }
                }
            });
        }
        world->drain();
        ASSERT_EQ(made.load(), 100);
        EXPECT_EQ(workDone(Work::JournalSyncs) - before, 1u);
    }
}

}  // namespace
}  // namespace platform::cloud
