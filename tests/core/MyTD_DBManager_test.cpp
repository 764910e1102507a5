/*
 * Checks three guarantees of the database manager: one lock shared with the store, a calm window
 * that answers yes a single time, and owner-scoped queries that are skipped while nobody is logged
 * in. The calm window is opened by startUpdateAfterLogin(), pushed back by each save and used up
 * by the first yes from isCalm(). Time is the test world's clock, moved by hand, so the limits are
 * checked to the millisecond.
 */
#include <atomic>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "core/DB_Constants.h"
#include "tests/core/store_stack_fixture.h"

namespace tandivo::test {
namespace {

using platform::store::Object;
using platform::store::Predicate;

TEST_F(StoreStackTest, TheStoreLockIsTheStoresOwnRecursiveLock) {
    // Compares addresses: two separate locks, even of the same kind, would not keep table
    // operations and direct users of the store apart.
    EXPECT_EQ(&db().dbSynchObject(), &coreData().persistentStoreCoordinator().lock());
    std::lock_guard outer(db().dbSynchObject());
    saveMessage("m1", "ana", "c1");  // takes the lock again, as table operations calling one another do
    EXPECT_EQ(messageIds(coreData().fetchAllEntitiesOfType(DB_Messages::kEntityName)), std::set<std::string>{"m1"});
}

// One step is applied in field order: move the clock, save if asked, start a window if asked, then
// call isCalm(). That call has an effect, since a yes closes the window, so the steps of a case
// depend on one another.
struct CalmStep {
    int64_t advanceMs;
    bool save;         // a table write saves after the advance
    bool start;        // startUpdateAfterLogin after the advance
    bool expectCalm;   // what isCalm answers then
};

struct CalmCase {
    const char* name;
    std::vector<CalmStep> steps;
};

TEST_F(StoreStackTest, TheCalmWindowAnswersYesOnceMoreThan3000MsAfterTheLastSave) {
    // In the quiet window 3000 ms is still too early, 3001 ms gives the yes, and asking again at
    // the same moment gives no. With a save at 2500 the answer at 5500 is no and at 5501 yes. In
    // the last case the save at 0 is already 4000 ms old at the first no, because the window
    // opened at 1000 counts from its own start.
    const CalmCase cases[] = {
        {"no window started", {{0, false, false, false}, {10'000, false, false, false}}},
        {"quiet window",
         {{0, false, true, false}, {3000, false, false, false}, {1, false, false, true}, {0, false, false, false},
          {5000, false, false, false}}},
        {"a save at 2,500 ms moves the earliest yes",
         {{0, false, true, false}, {2500, true, false, false}, {3000, false, false, false}, {1, false, false, true}}},
        {"a new window after a finished one",
         {{0, false, true, false}, {3001, false, false, true}, {0, false, true, false}, {3001, false, false, true}}},
        {"saves before the window do not count",
         {{0, true, false, false}, {1000, false, true, false}, {3000, false, false, false}, {1, false, false, true}}},
    };
    // The cases run on one store and one clock that is not set back, which is why steps give
    // advances and not absolute times.
    for (const CalmCase& c : cases) {
        db().initialize();
        int step = 0;
        for (const CalmStep& s : c.steps) {
            world_.advance(s.advanceMs);
            if (s.save) saveMessage("m" + std::to_string(step), "ana", "c1");
            if (s.start) db().startUpdateAfterLogin();
            EXPECT_EQ(db().isCalm(), s.expectCalm) << c.name << ", step " << step;
            ++step;
        }
    }
}

TEST_F(StoreStackTest, ThreadsAskingAtOnceGetTheYesExactlyOnce) {
    db().initialize();
    db().startUpdateAfterLogin();
    // The first millisecond at which a yes is possible. The clock then stands still, so all
    // threads ask about the same moment.
    world_.advance(MyTD_DBManager::kCalmAfterMs + 1);
    constexpr int kThreads = 8;
    std::latch ready(kThreads);
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // Holds each thread until all eight have arrived, so that their polls overlap. Of the
            // 800 calls just one may answer yes, which requires testing and closing the window to
            // be a single step.
            ready.arrive_and_wait();
            for (int poll = 0; poll < 100; ++poll) yes += db().isCalm() ? 1 : 0;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(yes.load(), 1);
}

TEST_F(StoreStackTest, OwnerScopedQueriesNeverRunWithNobodyLoggedIn) {
    // Its owner is the empty string, so a query run with an empty owner would find this row; that
    // is what makes the empty results below meaningful.
    saveMessage("orphan", "", "c1");  // a row written while nobody was logged in
    saveMessage("mine", "ana", "c1");
    {
        std::lock_guard lock(db().dbSynchObject());
        auto constant = coreData().createEntity(DB_Constants::kEntityName);
        ASSERT_TRUE(constant);
        ASSERT_FALSE(constant->set(DB_Constants::constantId, "ARCHITECTURE_MODE"));
        coreData().saveWithCompletion([] {});
    }

    int queries = 0;
    auto list = [&](const std::string& owner) {
        ++queries;
        return coreData().fetchEntitiesOfType(DB_Messages::kEntityName, Predicate::equal(DB_Messages::ownerId, owner))
            .value_or(std::vector<Object>{});
    };
    auto single = [&](const std::string& owner) -> std::optional<Object> {
        ++queries;
        // Goes through list, so one run counts as two queries. That does no harm, as the counter
        // is only compared with zero.
        auto rows = list(owner);
        if (rows.empty()) return std::nullopt;
        return rows.front();
    };

    // No identifier and an empty one both mean nobody. In either case withLoggedOwner() skips the
    // function and answers an empty result of its type: an empty list or no object.
    for (std::optional<std::string> nobody : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        db().setLoggedUserIdFunction([nobody] { return nobody; });
        EXPECT_TRUE(db().withLoggedOwner(list).empty());
        EXPECT_FALSE(db().withLoggedOwner(single));
    }
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(coreData().fetchEntitiesOfType(DB_Constants::kEntityName,
                                             Predicate::equal(DB_Constants::constantId, "ARCHITECTURE_MODE"))->size(),
              1u)
        << "tables without an owner answer before sign-in";

    db().setLoggedUserIdFunction([] { return std::optional<std::string>("ana"); });
    EXPECT_EQ(messageIds(db().withLoggedOwner(list)), std::set<std::string>{"mine"});
    ASSERT_TRUE(db().withLoggedOwner(single));
    EXPECT_EQ(db().loggedUserId(), "ana");
}

}  // namespace
}  // namespace tandivo::test
