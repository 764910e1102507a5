/*
 * Checks that locks with ranks report an acquisition in the wrong order and a call made while a
 * lock is held. Each test swaps in a failure handler that stores messages, so a violation leaves
 * text to inspect and the test runs on.
 */
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/failure.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace {

struct FailureRecorder {
    // The handler captures this, so a recorder must stay at its address until the destructor puts
    // the earlier handler back.
    FailureRecorder() { previous = platform::setFailureHandler([this](const std::string& m) { failures.push_back(m); }); }
    ~FailureRecorder() { platform::setFailureHandler(previous); }
    std::vector<std::string> failures;
    std::function<void(const std::string&)> previous;
};

TEST(RankedMutex, DocumentedOrderPassesAndRecursionIsAllowed) {
    FailureRecorder recorder;
    platform::RankedMutex manager(platform::lock_rank::kManager, "manager");
    platform::RankedMutex store(platform::lock_rank::kStore, "store");
    {
        std::lock_guard a(manager);
        std::lock_guard b(store);
        // Takes manager after store, which would break the order for a fresh acquisition. It
        // passes because this thread already holds manager.
        std::lock_guard again(manager);
    }
    EXPECT_TRUE(recorder.failures.empty());
}

TEST(RankedMutex, ReverseOrderFailsNamingBothLocks) {
    FailureRecorder recorder;
    platform::RankedMutex manager(platform::lock_rank::kManager, "manager");
    platform::RankedMutex store(platform::lock_rank::kStore, "store");
    {
        std::lock_guard b(store);
        std::lock_guard a(manager);
    }
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_NE(recorder.failures[0].find("\"manager\""), std::string::npos);
    EXPECT_NE(recorder.failures[0].find("\"store\""), std::string::npos);
}

TEST(RankedMutex, PostingWhileHoldingALockFails) {
    FailureRecorder recorder;
    platform::RankedMutex store(platform::lock_rank::kStore, "store");
    platform::assertNoLocksHeld("posting an event");
    // An empty record here proves that the single failure counted below comes from the call under
    // the lock.
    EXPECT_TRUE(recorder.failures.empty());
    {
        std::lock_guard held(store);
        platform::assertNoLocksHeld("posting an event");
    }
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_NE(recorder.failures[0].find("posting an event"), std::string::npos);
}

}  // namespace
