// Every road of the table of member roads walked at two history sizes, its cost counted in instructions
// (callgrind), SQLite's steps of every store and the children of database nodes stepped to: the larger history
// may cost only a little more. And the faults the table is there to catch, made by rule from each road: every
// walk a fault could add to it without counting itself (a whole read of what grows with the history, from the
// store, the cloud or memory), and every index of its store dropped; each fails the table.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/store/statement_plans.h"
#include "tests/costs/counted_walks.h"
#include "tests/costs/road_walks.h"
#include "tests/support/application_store_tables.h"
#include "tests/support/instruction_count.h"
#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/roads/store_indexes.h"

namespace tandivo::test {

// A road as the test's output names it.
void PrintTo(const MemberRoad& road, std::ostream* out) { *out << road.name; }

namespace {

// Every road the run picks is walked before the first of its tests, all in one span of callgrind's
// instrumentation (walkAtBothSizes): a quarter of the roads took 34 to 43 s with a span a road, 24 s so.
class RoadCostTest : public ::testing::TestWithParam<MemberRoad> {
protected:
    static void SetUpTestSuite() {
        const ::testing::TestSuite& suite = *::testing::UnitTest::GetInstance()->current_test_suite();
        std::vector<SeededWalk> walks;
        for (const auto& road : memberRoads()) {
            const std::string itsTest = "/" + caseName(road.name);
            bool picked = false;
            for (int i = 0; i < suite.total_test_count(); ++i) {
                const ::testing::TestInfo& test = *suite.GetTestInfo(i);
                picked = picked || (test.should_run() && std::string_view(test.name()).ends_with(itsTest));
            }
            if (picked) walks.push_back({&road, ""});
        }
        const std::vector<RoadGrowth> walked = walkAtBothSizes(walks, true);
        for (size_t i = 0; i < walks.size(); ++i) growths().emplace(walks[i].road->name, walked[i]);
    }
    static void TearDownTestSuite() { growths().clear(); }

    // Each road's costs, by its name.
    static std::map<std::string, RoadGrowth>& growths() {
        static std::map<std::string, RoadGrowth> walked;
        return walked;
    }
};

TEST_P(RoadCostTest, CostsAsMuchWhateverTheHistory) {
    const MemberRoad& road = GetParam();
    const auto walked = growths().find(road.name);
    ASSERT_NE(walked, growths().end()) << road.name << " was not walked";
    const RoadGrowth& growth = walked->second;
    std::cout << road.name << "\n  at " << kSmaller << ": " << describeCost(growth.smaller) << "\n  at " << kLarger
              << ": " << describeCost(growth.larger) << "\n";
    EXPECT_GT(growth.smaller.instructions.value_or(0), 0u);
    const auto faults = growthFaults(growth);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// The walks of the rows the table seeds into the road itself, each counted on the road's scenes right after its
// walk: each fails the table, the cheapest too, and each costs what it names.
TEST_P(RoadCostTest, EveryWalkOfTheRowsSeededFailsTheTable) {
    const MemberRoad& road = GetParam();
    const auto walked = growths().find(road.name);
    ASSERT_NE(walked, growths().end()) << road.name << " was not walked";
    const RoadGrowth& growth = walked->second;
    ASSERT_EQ(growth.rowWalks.size(), std::size(kRowWalkCosts));
    for (const RowWalkCost& walk : growth.rowWalks) {
        SCOPED_TRACE(walk.instructionsEach);
        const RoadGrowth seeded = withRowsWalked(growth, walk);
        std::cout << road.name << " + every held row walked at " << walk.instructionsEach
                  << " instructions\n  at " << kSmaller << ": " << describeCost(seeded.smaller) << "\n  at "
                  << kLarger << ": " << describeCost(seeded.larger) << "\n";
        const double named = double(walk.instructionsEach) * kLarger;
        EXPECT_NEAR(double(walk.larger), named, named / 10) << "the walk costs what it names";
        EXPECT_FALSE(growthFaults(seeded).empty()) << "the table passes " << road.name << " with its rows walked at "
                                                   << walk.instructionsEach << " instructions each";
    }
}

class RoadSeedTest : public ::testing::TestWithParam<MemberRoad> {};

// Each walk seeded alone into the road, at both sizes: the table notices every one. An index dropped need not
// slow every road (a road may not read through it): each index is shown to fail some road below. Run outside
// callgrind, the walks the counted steps fail are judged by them, the others counted again under callgrind.
TEST_P(RoadSeedTest, EveryWalkSeededIntoTheRoadFailsTheTable) {
    platform::LogCapture quiet;
    const MemberRoad& road = GetParam();
    std::vector<std::string> seeds;
    {
        // The scene the walks are read from is the road's first walk, when it is one.
        const auto listing = made(road, kSmaller);
        for (const auto& seed : listing->seedableWalks()) {
            if (!indexDroppedBy(seed)) seeds.push_back(seed);
        }
        if (!seeds.empty() && !walkedOnce(road)) walkFirst(road, *listing);
    }
    std::vector<SeededWalk> walks;
    for (const auto& seed : seeds) walks.push_back({&road, seed});
    std::vector<RoadGrowth> growths = walkAtBothSizes(walks, false, kSeededLarger);
    countInstructionsWhereUndecided(walks, growths);
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(seeds[i]);
        const auto faults = growthFaults(growths[i]);
        std::cout << road.name << " + " << seeds[i] << "\n  at " << kSmaller << ": " << describeCost(growths[i].smaller)
                  << "\n  at " << growths[i].largerHistory << ": " << describeCost(growths[i].larger) << "\n";
        EXPECT_FALSE(faults.empty()) << "the table passes " << road.name << " with " << seeds[i];
    }
}

constexpr const char* kReadWithTheWholeRows =
    "the newest row the member keeps, read when her listener of these rows starts, beside every row she keeps of "
    "them, read whole with her record (a whole read the store's plans test names): the start costs her rows "
    "with or without it";

// Indexes of tables that grow with the history that no road of the table needs, each with why: read by no road,
// or read by roads whose histories it does not order (dropped, SQLite reads through another index a range as
// narrow in their scenes). The test prints the roads that read each.
const std::map<std::string, std::string> kIndexesNoRoadNeeds = {
    {"conversations_by_user_time",
     "it orders the conversation lists, which the list reads once at its start: the active one whole, by what "
     "it is for, and the newest 150 of the archive; with a large archive the list's start syncs the archive "
     "whole from the cloud, which costs more than the index saves"},
    {"index:DB_Messages(ownerId,status,conversation_type)",
     "the member's unread totals by kind of conversation, which no screen of the application asks for (the "
     "counters count each conversation's); the time-bound queries test shows the totals read as a range of it"},
    {"index:DB_Users_Private_Conversations(userId,timestamp_update)", kReadWithTheWholeRows},
    {"index:DB_Users_Private_Posts(userId,timestamp_update)", kReadWithTheWholeRows}};

// SQLite's plans of every statement one walk of the scene uses.
std::vector<platform::store::QueryPlan> plansWalking(RoadScene& scene) {
    platform::store::StatementPlans record;
    scene.walk();
    return record.plans();
}

// The indexes each road's walk reads through, by SQLite's plans of every statement the walk uses, and the
// indexes its store holds; each road walked so once, as its first walk.
struct IndexesRead {
    std::map<std::string, StoreIndex> held;  // by the walk that drops it
    std::map<std::string, std::vector<const MemberRoad*>> readBy;
    std::map<const MemberRoad*, std::vector<platform::store::QueryPlan>> plans;
};

IndexesRead indexesReadByRoads() {
    IndexesRead found;
    for (const auto& road : memberRoads()) {
        const auto scene = made(road, kSmaller);
        std::map<std::string, std::string> itsIndexes;  // name -> the walk that drops it
        for (const auto& seed : scene->seedableWalks()) {
            if (const auto index = indexDroppedBy(seed)) {
                found.held.emplace(seed, *index);
                itsIndexes.emplace(index->name, seed);
            }
        }
        if (itsIndexes.empty()) continue;
        const auto& plans = found.plans[&road] = plansWalking(*scene);
        markWalkedOnce(road);
        for (const auto& name : indexesReadBy(plans)) {
            if (const auto seed = itsIndexes.find(name); seed != itsIndexes.end()) {
                found.readBy[seed->second].push_back(&road);
            }
        }
    }
    return found;
}

// The walks that drop the indexes of the dropped index's table which the road's statements that read through it
// read through in its place, by their plans with it dropped.
std::vector<std::string> droppingWhatReadsInItsPlace(const IndexesRead& found, const MemberRoad& road,
                                                     const std::string& seed) {
    const StoreIndex& dropped = found.held.at(seed);
    std::set<std::string> sqlReadingIt;
    for (const auto& plan : found.plans.at(&road)) {
        if (indexesReadBy({plan}).contains(dropped.name)) sqlReadingIt.insert(plan.sql);
    }
    std::vector<platform::store::QueryPlan> without;
    for (auto& plan : plansWalking(*made(road, kSmaller, seed))) {
        if (sqlReadingIt.contains(plan.sql)) without.push_back(std::move(plan));
    }
    const std::set<std::string> inItsPlace = indexesReadBy(without);
    std::vector<std::string> seeds;
    for (const auto& [other, index] : found.held) {
        if (index.table == dropped.table && index.name != dropped.name && inItsPlace.contains(index.name)) {
            seeds.push_back(other);
        }
    }
    return seeds;
}

// The first of the roads that fails the table with seed, and how ("" when none does), by the counted steps
// alone: at kSeededLarger the instructions' bound leaves less than a road's own growth as its trees deepen, so
// where the program runs whole under callgrind they would fail an index no road needs.
std::string firstFailing(const std::vector<const MemberRoad*>& roads, const std::string& seed) {
    for (const MemberRoad* road : roads) {
        RoadGrowth growth = walkAtBothSizes(*road, seed, kSeededLarger);
        growth.smaller.instructions.reset();
        growth.larger.instructions.reset();
        const auto faults = growthFaults(growth);
        if (!faults.empty()) return road->name + ": " + ::testing::PrintToString(faults);
    }
    return "";
}

// Each index of every store the roads read dropped in turn, and walked at both sizes on the roads whose
// statements read through it, until one fails: SQLite's plans of the statements a road's walk uses name every
// index it reads through, so an index no road reads is one no road needs, and each index a road reads must
// slow one. Its steps alone decide: an index missing changes which rows SQLite visits, each a step counted, so a
// road it slows with the history takes more steps at kSeededLarger already. Where the road's statements read
// through another index of the table in its place, as narrow over the road's scenes (the unread counters through
// the unread totals' index), the two are dropped together. An index of a table that does not grow with the
// history cannot slow a road for it; one of a growing table that no road needs is named with why.
TEST(RoadIndexTest, EveryIndexOfTheStoresIsNeededBySomeRoad) {
    platform::LogCapture quiet;
    const IndexesRead found = indexesReadByRoads();
    EXPECT_FALSE(found.held.empty());
    std::set<std::string> heldNames;
    for (const auto& [seed, index] : found.held) {
        heldNames.insert(index.name);
        const auto readBy = found.readBy.find(seed);
        const std::vector<const MemberRoad*> roads =
            readBy == found.readBy.end() ? std::vector<const MemberRoad*>{} : readBy->second;
        std::string readers;
        for (const MemberRoad* road : roads) readers += (readers.empty() ? "" : "; ") + road->name;
        if (const auto bounded = kApplicationBoundedTables.find(index.table);
            bounded != kApplicationBoundedTables.end()) {
            std::cout << index.name << " orders a table the history does not grow: " << bounded->second << "\n";
            EXPECT_FALSE(kIndexesNoRoadNeeds.contains(index.name)) << index.name << " is named for nothing";
            continue;
        }
        if (const auto named = kIndexesNoRoadNeeds.find(index.name); named != kIndexesNoRoadNeeds.end()) {
            std::cout << index.name << " (read by " << (roads.empty() ? "no road" : readers)
                      << ") is needed by no road: " << named->second << "\n";
            // A name outlives what it says when a road comes to need the index.
            const std::string failing = firstFailing(roads, seed);
            EXPECT_TRUE(failing.empty()) << index.name << " is named as needed by no road, but it fails " << failing;
            continue;
        }
        std::string failing = firstFailing(roads, seed);
        for (size_t i = 0; i < roads.size() && failing.empty(); ++i) {
            std::string together = seed;
            std::string inItsPlace;
            for (const auto& other : droppingWhatReadsInItsPlace(found, *roads[i], seed)) {
                together += std::string(kSeedsJoined) + other;
                inItsPlace += " " + found.held.at(other).name;
            }
            if (together == seed) continue;
            failing = firstFailing({roads[i]}, together);
            if (!failing.empty()) failing = "with what is read in its place," + inItsPlace + ", " + failing;
        }
        std::cout << index.name << " (read by " << (roads.empty() ? "no road" : readers) << ") fails "
                  << (failing.empty() ? "no road" : failing) << "\n";
        EXPECT_FALSE(failing.empty()) << "no road of the table needs " << index.name;
    }
    // A name left when its index is gone (or renamed) would keep the next index of that name from the test.
    for (const auto& [index, why] : kIndexesNoRoadNeeds) {
        EXPECT_TRUE(heldNames.contains(index)) << index << " is named as needed by no road, but no store holds it";
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadSeedTest, ::testing::ValuesIn(memberRoads()),
                         [](const auto& instance) { return caseName(instance.param.name); });

INSTANTIATE_TEST_SUITE_P(Roads, RoadCostTest, ::testing::ValuesIn(memberRoads()),
                         [](const auto& instance) { return caseName(instance.param.name); });

}  // namespace
}  // namespace tandivo::test

namespace {

// Whether the run's filter picks only tests of suites (each "Suite."), which count under callgrind by themselves
// what they need counted: a pattern that could pick another test (a wildcard before its suite's dot, or no
// filter at all) leaves the whole run under callgrind, as every test counts its instructions there.
bool picksOnly(int argc, char** argv, const std::vector<std::string_view>& suites) {
    std::string_view filter;
    for (int i = 1; i < argc; ++i) {
        if (const std::string_view argument(argv[i]); argument.starts_with("--gtest_filter=")) {
            filter = argument.substr(argument.find('=') + 1);
        }
    }
    // The patterns after a "-" leave tests out.
    std::string_view picked = filter.substr(0, filter.find('-'));
    if (picked.empty()) return false;
    while (!picked.empty()) {
        const std::string_view pattern = picked.substr(0, picked.find(':'));
        bool ours = false;
        for (const auto suite : suites) ours = ours || pattern.starts_with(suite);
        if (!ours) return false;
        picked.remove_prefix(std::min(picked.size(), pattern.size() + 1));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tandivo::test;
    // The seeded walks and the indexes dropped run natively, counting under callgrind only the walks whose
    // verdict waits for their instructions: their scenes' set-up, most of their time, runs five times faster so.
    if (!picksOnly(argc, argv, {"Roads/RoadSeedTest.", "RoadIndexTest."})) {
        if (const int status = runUnderCallgrind(argc, argv); status >= 0) return status;
    }
    if (const int status = countAskedWalks(argc, argv); status >= 0) return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
