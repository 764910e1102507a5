/*
 * Checks how posted notifications reach their observers. An observer added without a queue runs
 * inside post(), on the poster's thread; one added with a queue is called later, when that queue
 * runs, which the tests bring about with drain(). The Subscription that addObserver answers keeps
 * the observer registered, so each test holds its tokens for as long as it expects deliveries, and
 * resetting one stops them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

using platform::Device;
using platform::Notification;
using platform::NotificationCenter;
using platform::Queue;
using platform::Subscription;
using tandivo::test::TestWorld;

namespace {

// One Device with its centre, and a log of deliveries: "<observer>:<name>:<queue label or 'inline'>".
struct NotificationFixture : ::testing::Test {
    // The order of these members matters: the device comes from the world, the scope makes that
    // device current, and only then does current() answer its centre. They are torn down in
    // reverse.
    TestWorld t;
    Device& device = t.device("phone");
    platform::DeviceScope scope{device};
    NotificationCenter& center = NotificationCenter::current();
    std::vector<std::string> log;

    NotificationCenter::Observer recorder(std::string who) {
        return [this, who](const Notification& note) {
            // No current queue means the observer was called straight from the test's own thread,
            // which the log shows as "inline".
            const Queue* queue = Queue::current();
            log.push_back(who + ":" + note.name + ":" + (queue ? queue->label() : std::string("inline")));
        };
    }
};

TEST_F(NotificationFixture, InlineObserversRunInsidePostInOrderAndOnlyForTheirName) {
    // The tokens are kept in locals though nothing reads them, since a destroyed token ends its
    // observer. Without a name, "any" receives every notification, while "other" waits for a name
    // that is not posted here.
    auto first = center.addObserver("MyTD_EVENT_MESSAGE_ADDED", recorder("first"));
    auto any = center.addObserver(std::nullopt, recorder("any"));
    auto other = center.addObserver("MyTD_EVENT_LOGGED_OUT", recorder("other"));
    nlohmann::json seenInfo;
    auto info = center.addObserver("MyTD_EVENT_MESSAGE_ADDED", [&](const Notification& note) { seenInfo = note.userInfo; });

    center.post("MyTD_EVENT_MESSAGE_ADDED", {{"MyTD_EVENT_USERINFO_MESSAGE_ID", "m1"}});

    EXPECT_EQ(log, (std::vector<std::string>{"first:MyTD_EVENT_MESSAGE_ADDED:inline", "any:MyTD_EVENT_MESSAGE_ADDED:inline"}))
        << "delivered before post() returned, in the order the observers were added";
    EXPECT_EQ(seenInfo, (nlohmann::json{{"MyTD_EVENT_USERINFO_MESSAGE_ID", "m1"}}));
}

TEST_F(NotificationFixture, InlineObserverRunsOnThePostingQueueAndQueuedObserverOnItsOwn) {
    auto inlineObserver = center.addObserver("E", recorder("inline"));
    auto mainObserver = center.addObserver("E", device.mainQueue(), [&](const Notification&) {
        log.push_back(std::string("main:") + (device.isMainQueueCurrent() ? "on main" : "elsewhere") + ":" +
                      Device::current().name());
    });
    Queue& background = t.world().globalQueue(platform::Priority::Background);
    // Posting from a background queue tells the two kinds of observer apart: the inline one stays
    // on that queue, the other moves to the main queue. The block captures by reference, which
    // holds because drain() runs it before the test ends.
    background.async([&] { center.post("E"); });

    t.drain();

    ASSERT_EQ(log.size(), 2u);
    // The inline entry comes first because it is written during post(), before the main queue gets
    // its turn.
    EXPECT_EQ(log[0], "inline:E:" + background.label()) << "an inline observer runs on the posting thread's queue";
    EXPECT_EQ(log[1], "main:on main:phone") << "a queued observer runs on its queue, as the posting Device";
}

TEST_F(NotificationFixture, QueuedDeliveryWaitsForTheQueue) {
    int calls = 0;
    auto token = center.addObserver("E", device.mainQueue(), [&](const Notification&) { ++calls; });
    center.post("E");
    EXPECT_EQ(calls, 0) << "never inside post()";
    t.drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationFixture, DestroyedTokenReceivesNothingNotEvenDeliveriesAlreadyQueued) {
    int inlineCalls = 0, queuedCalls = 0;
    auto inlineToken = center.addObserver("E", [&](const Notification&) { ++inlineCalls; });
    auto queuedToken = center.addObserver("E", device.mainQueue(), [&](const Notification&) { ++queuedCalls; });
    // The inline observer has already been called once at this point, while the queued one has
    // only a delivery waiting.
    center.post("E");  // one delivery now waits on the main queue
    inlineToken.reset();
    queuedToken.reset();
    center.post("E");
    // Runs the waiting delivery after its token is gone; it must be dropped, so the queued count
    // stays 0.
    t.drain();
    EXPECT_EQ(inlineCalls, 1);
    EXPECT_EQ(queuedCalls, 0);
}

TEST_F(NotificationFixture, ObserversMayRemoveThemselvesAndLaterObserversOfTheSamePost) {
    // Declared before the observers exist because the first callback captures both by reference
    // and resets them from inside post().
    Subscription self, later;
    int selfCalls = 0, laterCalls = 0;
    self = center.addObserver("E", [&](const Notification&) {
        ++selfCalls;
        self.reset();   // the running observer's own function must survive this
        later.reset();  // and an observer removed here must not be called by this post
    });
    // Added second, so its turn in the same post would come after the first observer has removed
    // it.
    later = center.addObserver("E", [&](const Notification&) { ++laterCalls; });
    center.post("E");
    // A second post shows that the removal lasts: the first observer's count stays at 1.
    center.post("E");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenter, TokenOutlivingItsCentreRemovesNothingAndDoesNotCrash) {
    Subscription token;
    {
        // The centre lives only in this block, so the token outside still refers to it after it is
        // destroyed.
        NotificationCenter center;
        token = center.addObserver("E", [](const Notification&) {});
    }
    token.reset();
    EXPECT_FALSE(token.active());
}

TEST_F(NotificationFixture, PostingWhileHoldingARankedLockIsReported) {
    std::vector<std::string> failures;
    // The handler is global to the process and answers the one it replaces, which is put back
    // before the checks. Until then failures are collected here as text.
    auto previous = platform::setFailureHandler([&](const std::string& message) { failures.push_back(message); });
    platform::RankedMutex mutex(platform::lock_rank::kManager, "test manager");
    {
        // An inline observer could run any code inside post(), so posting under a ranked lock is
        // reported even though no observer is registered. The report names the lock.
        std::lock_guard lock(mutex);
        center.post("E");
    }
    platform::setFailureHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("test manager"), std::string::npos) << failures[0];
}

}  // namespace
