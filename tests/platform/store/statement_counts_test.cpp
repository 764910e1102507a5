// SQLite's own counts of what each statement visits, as the connection tallies them (the process's work
// counts) and the record of plans keeps them per statement: a range as wide as the table shows in them
// whatever the plan's words say, a statement run through execute is counted too, and one prepared before a
// record began is recorded at its first use while the record lives.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/work_count.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/statement_plans.h"
#include "tests/support/test_world.h"

namespace platform::store {
namespace {

class StatementCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SqliteConnection::open(folder_.path() / "counts.sqlite");
        ASSERT_TRUE(opened.ok());
        connection_ = std::move(*opened.value);
        // A thousand rows of one kind, ten of another, each at its own time.
        ASSERT_FALSE(connection_->execute("CREATE TABLE rows (kind TEXT, time INTEGER, value INTEGER)"));
        ASSERT_FALSE(connection_->execute("CREATE INDEX rows_by_kind_time ON rows (kind, time)"));
        ASSERT_FALSE(connection_->execute("BEGIN"));
        for (int n = 0; n < 1'010; ++n) {
            auto insert = connection_->prepare("INSERT INTO rows (kind, time, value) VALUES (?, ?, 0)");
            ASSERT_TRUE(insert.ok());
            ASSERT_FALSE(insert.value->bind({Value(std::string(n < 1'000 ? "many" : "few")), Value(int64_t(n))}));
            ASSERT_TRUE(insert.value->step().ok());
        }
        ASSERT_FALSE(connection_->execute("COMMIT"));
    }

    // The rows the statement answers for kind, and the work counts its one use added.
    struct Use {
        int rows = 0;
        uint64_t steps = 0;
        uint64_t scanSteps = 0;
        uint64_t sorts = 0;
    };
    Use use(const std::string& sql, const std::string& kind) {
        const uint64_t steps = workDone(Work::StoreSteps);
        const uint64_t scanSteps = workDone(Work::StoreScanSteps);
        const uint64_t sorts = workDone(Work::StoreSorts);
        Use made;
        {
            auto statement = connection_->prepare(sql);
            EXPECT_TRUE(statement.ok());
            EXPECT_FALSE(statement.value->bind({Value(kind)}));
            while (*statement.value->step().value) ++made.rows;
        }
        made.steps = workDone(Work::StoreSteps) - steps;
        made.scanSteps = workDone(Work::StoreScanSteps) - scanSteps;
        made.sorts = workDone(Work::StoreSorts) - sorts;
        return made;
    }

    tandivo::test::TempFolder folder_;
    std::unique_ptr<SqliteConnection> connection_;
};

TEST_F(StatementCountsTest, ARangeAsWideAsItsKindCostsStepsForEveryRowItVisits) {
    // The newest ten of a kind: the index's order, ten rows, however many the kind holds.
    const std::string newest = "SELECT time FROM rows WHERE kind = ? ORDER BY time DESC LIMIT 10";
    const Use newestOfFew = use(newest, "few");
    const Use newestOfMany = use(newest, "many");
    EXPECT_EQ(newestOfFew.rows, 10);
    EXPECT_EQ(newestOfMany.rows, 10);
    EXPECT_EQ(newestOfMany.steps, newestOfFew.steps);
    EXPECT_EQ(newestOfMany.scanSteps, 0u);

    // The values of a kind above a value none has: a range of the index (no scan, no sort) that visits every
    // row of the kind to answer none, at least one step each.
    const std::string filtered = "SELECT time FROM rows WHERE kind = ? AND value > 5";
    const Use filteredFew = use(filtered, "few");
    const Use filteredMany = use(filtered, "many");
    EXPECT_EQ(filteredMany.rows, 0);
    EXPECT_GT(filteredMany.steps, filteredFew.steps + 990);
    EXPECT_EQ(filteredMany.scanSteps, 0u);
    EXPECT_EQ(filteredMany.sorts, 0u);

    // Sorted by what no index holds: the whole table scanned (every row but the first is a step of the scan)
    // and sorted once.
    const Use sorted = use("SELECT time FROM rows WHERE kind <> ? ORDER BY value", "none");
    EXPECT_EQ(sorted.rows, 1'010);
    EXPECT_EQ(sorted.scanSteps, 1'009u);
    EXPECT_EQ(sorted.sorts, 1u);
}

TEST_F(StatementCountsTest, StatementsRunThroughExecuteAreCountedToo) {
    const uint64_t scanSteps = workDone(Work::StoreScanSteps);
    ASSERT_FALSE(connection_->execute("UPDATE rows SET value = value + 1; UPDATE rows SET value = value + 1"));
    EXPECT_EQ(workDone(Work::StoreScanSteps) - scanSteps, 2'018u);
}

TEST_F(StatementCountsTest, ARecordKeepsEachStatementsPlanAndItsCostliestUse) {
    const std::string range = "SELECT time FROM rows WHERE kind = ? AND value > 5";
    use(range, "few");  // prepared, and cached, before the record
    const uint64_t fewSteps = use(range, "few").steps;
    const uint64_t manySteps = use(range, "many").steps;

    StatementPlans record;
    use(range, "few");
    use(range, "many");
    use(range, "few");
    const auto plans = record.plans();
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].sql, range);
    EXPECT_EQ(plans[0].steps, std::vector<std::string>{"SEARCH rows USING INDEX rows_by_kind_time (kind=?)"});
    EXPECT_EQ(plans[0].uses.uses, 3u);
    EXPECT_EQ(plans[0].uses.mostSteps, manySteps);
    EXPECT_GT(manySteps, fewSteps);
}

}  // namespace
}  // namespace platform::store
