#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/store/store_fixture.h"

namespace platform::store::test {
namespace {

using P = Predicate;

// The data layer's write: under the store lock, find the row by its key, create it when missing, change
// it (here: bump its counter) and save.
void upsert(Store& store, const std::string& messageId) {
    std::lock_guard lock(store.lock());
    Context& context = store.context();
    auto found = context.fetch(FetchRequest{kMessage, P::equal("messageId", messageId) && P::equal("ownerId", "ana")});
    ASSERT_TRUE(found.ok());
    std::optional<Object> row;
    if (!found.value->empty()) row = found.value->front();
    if (!row) {
        auto inserted = context.insert(kMessage);
        ASSERT_TRUE(inserted.ok());
        row = *inserted.value;
        ASSERT_FALSE(row->set("messageId", messageId));
        ASSERT_FALSE(row->set("ownerId", "ana"));
    }
    ASSERT_FALSE(row->set("timestamp", row->integer("timestamp").value_or(0) + 1));
    ASSERT_FALSE(context.save());
}

TEST_F(StoreTest, FourThreadsUpsertingUnderTheLockLeaveExactlyTheExpectedRows) {
    Store& store = open();
    constexpr int kThreads = 4;
    constexpr int kKeys = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            // Each thread walks the keys from its own starting point, so they collide on every key.
            for (int i = 0; i < kKeys; ++i) upsert(store, "m" + std::to_string((i + t * 37) % kKeys));
        });
    }
    for (auto& thread : threads) thread.join();

    open();
    auto rows = context().fetch(FetchRequest{kMessage});
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value->size(), size_t(kKeys)) << "one row per key";
    std::set<std::string> keys;
    for (const Object& row : *rows.value) {
        keys.insert(*row.text("messageId"));
        EXPECT_EQ(row.integer("timestamp"), kThreads) << *row.text("messageId") << ": every upsert counted once";
    }
    EXPECT_EQ(keys.size(), size_t(kKeys));
}

}  // namespace
}  // namespace platform::store::test
