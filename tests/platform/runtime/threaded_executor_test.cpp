/*
 * Runs worlds whose queues are served by real threads and checks what must hold under contention:
 * no task is lost, serial and main queues do not overlap their tasks, captures are released in the
 * right place, and a shared object is built once. Tests post work, call drain to wait for it, and
 * only then read the results.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

namespace {

std::shared_ptr<platform::World> threadedWorld(const tandivo::test::TempFolder& folder) {
    platform::WorldOptions options;
    options.dataFolder = folder.path();
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.threads = 4;
    return platform::World::create(std::move(options));
}

TEST(ThreadedExecutor, DrainsEverythingQueuedFromManyThreads) {
    tandivo::test::TempFolder folder;
    auto world = threadedWorld(folder);
    auto device = world->makeDevice("phone");
    auto serial = world->makeSerialQueue("serial");
    std::atomic<int> global{0};
    // One plain vector per producer. They need no lock because only tasks on the serial queue
    // append to them, and the test reads them after drain.
    std::vector<int> serialOrder[8];
    std::atomic<int> mainCount{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 8; ++p) {
        producers.emplace_back([&, p] {
            platform::DeviceScope scope(*device);
            for (int i = 0; i < 500; ++i) {
                world->globalQueue().async([&] { ++global; });
                device->mainQueue().async([&] { ++mainCount; });
                // p and i are copied because the loop moves on before the task runs. The pushed
                // values show whether each producer's own posting order was kept.
                serial->async([&, p, i] { serialOrder[p].push_back(i); });
            }
        });
    }
    for (auto& producer : producers) producer.join();
    world->drain();
    // 8 producers times 500 rounds gives 4000 tasks on each queue.
    EXPECT_EQ(global.load(), 4000);
    EXPECT_EQ(mainCount.load(), 4000);
    for (auto& order : serialOrder) {
        ASSERT_EQ(order.size(), 500u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(ThreadedExecutor, MainQueueRunsOneTaskAtATime) {
    tandivo::test::TempFolder folder;
    auto world = threadedWorld(folder);
    auto device = world->makeDevice("phone");
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    platform::DeviceScope scope(*device);
    for (int i = 0; i < 2000; ++i) {
        device->mainQueue().async([&] {
            // The increment returns the new count, so a value above 1 means another task was
            // between its own increment and decrement.
            if (++inside > 1) overlapped = true;
            --inside;
        });
    }
    world->drain();
    EXPECT_FALSE(overlapped.load());
}

// On real threads too, a main-queue task's captures are let go on the main queue inside its Device.
TEST(ThreadedExecutor, ATasksCapturesDieOnItsMainQueueInsideItsDevice) {
    struct ThreadedMainQueueOwned {
        explicit ThreadedMainQueueOwned(std::atomic<int>* counter) : wrongPlace(counter) {}
        std::atomic<int>* wrongPlace;
        ~ThreadedMainQueueOwned() {
            // The destructor runs wherever the last reference is dropped, so it is the probe: no
            // current device, or another queue, counts as a wrong place.
            const platform::Device* device = platform::Device::currentOrNull();
            if (!device || !device->isMainQueueCurrent()) ++*wrongPlace;
        }
    };
    tandivo::test::TempFolder folder;
    auto world = threadedWorld(folder);
    auto device = world->makeDevice("phone");
    std::atomic<int> wrongPlace{0};
    {
        platform::DeviceScope scope(*device);
        // Each task holds the only reference to its own object.
        auto made = [&] { return std::make_shared<ThreadedMainQueueOwned>(&wrongPlace); };
        for (int i = 0; i < 200; ++i) {
            device->mainQueue().async([owned = made()] {});
            // Cancelling at once covers captures that may be let go without the task body having
            // run.
            device->mainQueue().after(0, [owned = made()] {}).cancel();
        }
    }
    // wrongPlace is destroyed before world, so every owned object must be gone by the end of this
    // call.
    world->drain();
    EXPECT_EQ(wrongPlace.load(), 0);
}

struct Counted {
    static std::atomic<int> made;
    Counted() { ++made; }
};
std::atomic<int> Counted::made{0};

TEST(DeviceShared, CreatesExactlyOneObjectUnderContention) {
    tandivo::test::TempFolder folder;
    auto world = threadedWorld(folder);
    auto device = world->makeDevice("phone");
    std::vector<Counted*> seen(16);
    std::vector<std::thread> threads;
    // The vector already has its 16 elements and each thread writes only its own, so the writes
    // need no lock.
    for (int i = 0; i < 16; ++i) threads.emplace_back([&, i] { seen[i] = &device->shared<Counted>(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Counted::made.load(), 1);
    for (auto* object : seen) EXPECT_EQ(object, seen[0]);
}

}  // namespace
