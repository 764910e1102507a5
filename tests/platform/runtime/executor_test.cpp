/*
 * Drives a World's queues and timers by hand and checks what ran, when, and for which Device. A
 * DeviceScope makes a Device current while work is queued; the task later runs with that Device
 * current again, or not at all if the Device is gone. Queued work waits for drain(), which leaves
 * the clock alone, while advance() and waitFor() also move World time on to due timers. Tests that
 * watch for work on a wrong queue swap in their own failure handler and must put the previous one
 * back afterwards.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/device.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/main_queue_work.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

using platform::Device;
using platform::Priority;
using tandivo::test::TestWorld;

namespace {

TEST(DeterministicExecutor, TasksRunOnlyWhenDrainedWithTheQueuingDeviceCurrent) {
    TestWorld t;
    Device& a = t.device("a");
    Device& b = t.device("b");
    std::vector<std::string> seen;
    auto record = [&](const char* where) {
        seen.push_back(std::string(where) + ":" + Device::current().name() + (Device::current().isMainQueueCurrent() ? ":main" : ":bg"));
    };
    {
        platform::DeviceScope scope(a);
        a.mainQueue().async([&] {
            record("main");
            // Queued from inside a running task without a scope of its own, so it takes over
            // Device a from that task. The single drain() below has to run this follow-up work as
            // well.
            t.world().globalQueue(Priority::Background).async([&] { record("global"); });
        });
    }
    {
        platform::DeviceScope scope(b);
        b.mainQueue().async([&] { record("main"); });
    }
    EXPECT_TRUE(seen.empty()) << "nothing runs before drain()";
    t.drain();
    // Sorted because the order between queues of different Devices is not what is being tested.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"global:a:bg", "main:a:main", "main:b:main"}));
}

TEST(DeterministicExecutor, TimerFiresOnlyAfterItsDelayAndNeverAfterCancel) {
    TestWorld t;
    Device& a = t.device("a");
    platform::DeviceScope scope(a);
    int fired = 0, cancelledFired = 0;
    const int64_t start = t.world().nowMs();
    int64_t firedAt = 0;
    a.mainQueue().after(300, [&] {
        ++fired;
        firedAt = t.world().nowMs();
    });
    // Due at the same moment as the first timer and cancelled one millisecond before, so the two
    // differ in nothing but the cancellation.
    auto handle = a.mainQueue().after(300, [&] { ++cancelledFired; });
    t.drain();
    t.advance(299);
    EXPECT_EQ(fired, 0);
    handle.cancel();
    t.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedAt, start + 300);
    EXPECT_EQ(cancelledFired, 0);
}

TEST(DeterministicExecutor, TimersFireInDueOrderAndSeeTheirOwnTime) {
    TestWorld t;
    Device& a = t.device("a");
    platform::DeviceScope scope(a);
    std::vector<int64_t> order;
    const int64_t start = t.world().nowMs();
    // Queued as 50, 10, 30 to show that the due time decides and not the order of queuing.
    for (int64_t delay : {50, 10, 30}) {
        a.mainQueue().after(delay, [&, delay] {
            order.push_back(delay);
            // advance(100) stops at each due time on its way: the clock reads start + 10 in the
            // first timer and reaches start + 100 after the last.
            EXPECT_EQ(t.world().nowMs(), start + delay);
        });
    }
    t.advance(100);
    EXPECT_EQ(order, (std::vector<int64_t>{10, 30, 50}));
    EXPECT_EQ(t.world().nowMs(), start + 100);
}

TEST(DeterministicExecutor, SerialQueueKeepsOrder) {
    TestWorld t;
    auto serial = t.world().makeSerialQueue("serial");
    std::vector<int> order;
    for (int i = 0; i < 50; ++i) serial->async([&, i] { order.push_back(i); });
    t.drain();
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(DeterministicExecutor, TaskOfAGoneDeviceDoesNotRun) {
    TestWorld t;
    bool ran = false;
    {
        // The block ends both this pointer and the scope before the Device is dropped, so the test
        // itself does not hold on to it.
        auto gone = t.devicePtr("gone");
        platform::DeviceScope scope(*gone);
        t.world().globalQueue().async([&] { ran = true; });
    }
    t.dropDevice("gone");
    t.drain();
    EXPECT_FALSE(ran);
}

TEST(DeterministicExecutor, WaitForAdvancesToDueTimersWithinItsBound) {
    TestWorld t;
    Device& a = t.device("a");
    platform::DeviceScope scope(a);
    bool done = false;
    a.mainQueue().after(1000, [&] { done = true; });
    // The timer is due after 1000 ms, beyond the bound of 500, so the wait gives up. The second
    // wait may go a further 1000 ms, which reaches the timer wherever the first one stopped.
    EXPECT_FALSE(t.waitFor([&] { return done; }, 500));
    EXPECT_TRUE(t.waitFor([&] { return done; }, 1000));
}

TEST(DeterministicExecutor, DrainWaitsForInFlightWorkOnRealThreads) {
    TestWorld t;
    Device& a = t.device("a");
    std::atomic<bool> delivered{false};
    // While this ticket is held, drain() treats the World as busy although its queues are empty.
    auto ticket = std::make_shared<platform::InFlightTicket>(t.world().beginInFlight("fake transfer"));
    std::thread worker([&, ticket]() mutable {
        platform::DeviceScope scope(a);
        // The task is queued before the ticket is released. The other way round, drain() could
        // find nothing in flight and nothing queued, and return too early.
        a.mainQueue().async([&] { delivered = true; });
        ticket->release();
    });
    // Drops the test's own share, leaving the worker in charge of the ticket.
    ticket.reset();
    t.drain();
    worker.join();
    t.drain();
    EXPECT_TRUE(delivered);
}

// Something that belongs to its Device's main queue, as a screen does: its destructor checks where it runs.
struct MainQueueOwned {
    ~MainQueueOwned() { platform::assertMainQueue("MainQueueOwned::~MainQueueOwned"); }
};

// A task's captures are let go on its queue and inside its Device, whether the task ran or was cancelled:
// the last reference to a screen may sit in one.
TEST(DeterministicExecutor, ATasksCapturesDieOnItsQueueInsideItsDevice) {
    struct Case {
        const char* name;
        std::function<void(Device&, std::shared_ptr<MainQueueOwned>)> queue;
    };
    // In the last case cancel() must not drop the captures on the spot: the caller is inside the
    // Device but not on its main queue, so the destructor would report a failure there. They have
    // to be let go later, on the queue.
    const std::vector<Case> cases = {
        {"queued", [](Device& d, std::shared_ptr<MainQueueOwned> owned) { d.mainQueue().async([owned] {}); }},
        {"timer", [](Device& d, std::shared_ptr<MainQueueOwned> owned) { d.mainQueue().after(100, [owned] {}); }},
        {"cancelled timer",
         [](Device& d, std::shared_ptr<MainQueueOwned> owned) { d.mainQueue().after(100, [owned] {}).cancel(); }},
    };
    for (const Case& c : cases) {
        TestWorld t;
        Device& a = t.device("a");
        std::vector<std::string> failures;
        auto previous = platform::setFailureHandler([&](const std::string& m) { failures.push_back(m); });
        // Watches the object without keeping it alive.
        std::weak_ptr<MainQueueOwned> watched;
        {
            platform::DeviceScope scope(a);
            auto owned = std::make_shared<MainQueueOwned>();
            watched = owned;
            // Moved away, so that the task ends up with the last reference.
            c.queue(a, std::move(owned));
        }
        // Far enough to reach the 100 ms timer, and to let the other two cases finish as well.
        t.advance(100);
        platform::setFailureHandler(previous);
        EXPECT_TRUE(watched.expired()) << c.name;
        EXPECT_TRUE(failures.empty()) << c.name << ": " << (failures.empty() ? "" : failures[0]);
    }
}

// A Device's main-queue work asked for from anywhere runs as that Device's, on its main queue: at once
// from that work itself, later from a thread of no Device or from another Device's work; never once the
// Device is gone.
TEST(DeviceMainQueueWork, RunsInsideItsDeviceWhoeverAsksForIt) {
    TestWorld t;
    Device& a = t.device("a");
    Device& b = t.device("b");
    std::vector<std::string> seen;
    const auto record = [&](const std::string& asker) {
        return [&seen, asker] {
            seen.push_back(asker + ":" + Device::current().name() + (Device::current().isMainQueueCurrent() ? ":main" : ":bg"));
        };
    };
    a.runAsMain([&] {
        // The caller is already on a's main queue, so the work runs before the call returns and
        // the count is 1 on the next line.
        platform::onMainQueueOf(a, record("itself"));
        EXPECT_EQ(seen.size(), 1u) << "at once";
    });
    platform::onMainQueueOf(a, record("no device"));
    b.runAsMain([&] { platform::onMainQueueOf(a, record("b")); });
    {
        platform::DeviceScope scope(b);
        t.world().globalQueue().async([&] { platform::onMainQueueOf(a, record("b's background")); });
    }
    EXPECT_EQ(seen.size(), 1u) << "the others later";
    t.drain();
    // The first entry keeps its place, since it ran at once; the rest have no promised order. Once
    // sorted, "b's background" comes before "b:a", because an apostrophe sorts before a colon.
    std::sort(seen.begin() + 1, seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"itself:a:main", "b's background:a:main", "b:a:main", "no device:a:main"}));

    Device& gone = t.device("gone");
    bool ran = false;
    // The Device still exists when the work is asked for and is dropped before it can run.
    platform::onMainQueueOf(gone, [&] { ran = true; });
    t.dropDevice("gone");
    t.drain();
    EXPECT_FALSE(ran);
}

TEST(MainQueueAssertion, ChecksTheQueueNotTheThread) {
    TestWorld t;
    Device& a = t.device("a");
    std::vector<std::string> failures;
    auto previous = platform::setFailureHandler([&](const std::string& m) { failures.push_back(m); });
    a.runAsMain([] { platform::assertMainQueue("screen"); });
    EXPECT_TRUE(failures.empty());
    {
        platform::DeviceScope scope(a);
        // Device a is current in this task as well, so the assertion has to fail because of the
        // queue alone.
        t.world().globalQueue().async([] { platform::assertMainQueue("screen"); });
    }
    t.drain();
    platform::setFailureHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    // The message names the queue the code was really on, which helps to find the wrong call.
    EXPECT_NE(failures[0].find("global"), std::string::npos);
}

}  // namespace
