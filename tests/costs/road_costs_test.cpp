// Every road of the table of member roads walked at two history sizes, its cost counted in instructions
// (callgrind), SQLite's steps of every store and the children of database nodes stepped to: the larger history
// may cost only a little more. And the faults the table is there to catch, made by rule from each road: every
// walk a fault could add to it without counting itself (a whole read of what grows with the history, from the
// store, the cloud or memory), and every index of its store dropped; each fails the table.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"
#include "tests/costs/counted_walks.h"
#include "tests/costs/road_walks.h"
#include "tests/support/instruction_count.h"
#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"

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
            if (!seed.starts_with(kWithoutIndex)) seeds.push_back(seed);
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

constexpr const char* kNoInvitationsRoad =
    "no road of the table reads a member's invitations: a road of them is missing";

// Indexes no road of the table needs at its sizes, each with why.
const std::map<std::string, std::string> kIndexesNoRoadNeeds = {
    {std::string(kWithoutIndex) + "conversations_by_user_time",
     "it orders the conversation lists, which the list reads once at its start: the active one whole, by what "
     "it is for, and the newest 150 of the archive; with a large archive the list's start syncs the archive "
     "whole from the cloud, which costs more than the index saves"},
    {std::string(kWithoutIndex) + "index:DB_Constants(constantId)",
     "the application's constants, a few rows the cloud sends, which no member's history adds to"},
    {std::string(kWithoutIndex) + "index:DB_Invitations(userId,invitationId)", kNoInvitationsRoad},
    {std::string(kWithoutIndex) + "index:DB_Invitations(userId,status)", kNoInvitationsRoad},
    {std::string(kWithoutIndex) + "index:DB_Invitations(userId,timestamp_creation)", kNoInvitationsRoad},
    {std::string(kWithoutIndex) + "index:DB_Media(ownerId,mediaId)",
     "no road of the table reads the media a member's messages hold: a road of them is missing"},
    {std::string(kWithoutIndex) + "index:DB_Messages(ownerId,status,conversation_type)",
     "the member's unread totals by kind of conversation, which no screen of the application asks for (the "
     "counters count each conversation's); the store's plans test shows the totals read through it"}};

// SQLite's steps of one walk of the scene (instructions not counted).
uint64_t storeStepsOf(RoadScene& scene) {
    const uint64_t before = platform::workDone(platform::Work::StoreSteps);
    scene.walk();
    return platform::workDone(platform::Work::StoreSteps) - before;
}

// Each index dropped, walked at both sizes on the roads that read through it (a road whose statements take the
// same steps at the smaller size without it does not), until one fails. Its steps alone decide: an index missing
// changes which rows SQLite visits, each a step counted, so a road it slows with the history takes more steps at
// the larger. The walks are made at kSeededLarger first, and those it leaves undecided at kLarger, natively: the
// walks counted again under callgrind at kLarger (where instructions could decide) had the test run over half an
// hour, making a scene of 10,000 rows under valgrind for every road each index offered to.
TEST(RoadIndexTest, EveryIndexOfTheStoresIsNeededBySomeRoad) {
    platform::LogCapture quiet;
    std::map<std::string, std::vector<const MemberRoad*>> offeredBy;
    std::map<const MemberRoad*, uint64_t> unseededSteps;
    for (const auto& road : memberRoads()) {
        const auto scene = made(road, kSmaller);
        bool offers = false;
        for (const auto& seed : scene->seedableWalks()) {
            if (!seed.starts_with(kWithoutIndex)) continue;
            offeredBy[seed].push_back(&road);
            offers = true;
        }
        // The scene the indexes are read from, walked, gives the road's steps with every index, as its first walk.
        if (offers) {
            unseededSteps[&road] = storeStepsOf(*scene);
            markWalkedOnce(road);
        }
    }
    EXPECT_FALSE(offeredBy.empty());
    std::vector<SeededWalk> walks;
    std::vector<RoadGrowth> growths;
    for (const auto& [index, roads] : offeredBy) {
        // A named index is left out: walked on every road that offers it, it made a good part of the test's time.
        if (kIndexesNoRoadNeeds.contains(index)) continue;
        for (const MemberRoad* road : roads) {
            if (storeStepsOf(*made(*road, kSmaller, index)) == unseededSteps[road]) continue;
            walks.push_back({road, index});
            growths.push_back(walkAtBothSizes(*road, index, kSeededLarger));
            if (growthFaults(growths.back()).empty()) growths.back() = walkAtBothSizes(*road, index, kLarger);
            if (!growthFaults(growths.back()).empty()) break;
        }
    }
    for (const auto& [index, roads] : offeredBy) {
        std::string failing;
        for (size_t i = 0; i < walks.size() && failing.empty(); ++i) {
            const auto faults = growthFaults(growths[i]);
            if (walks[i].seed == index && !faults.empty()) {
                failing = walks[i].road->name + ": " + ::testing::PrintToString(faults);
            }
        }
        if (const auto named = kIndexesNoRoadNeeds.find(index); named != kIndexesNoRoadNeeds.end()) {
            std::cout << index << " is needed by no road: " << named->second << "\n";
            continue;
        }
        std::cout << index << " fails " << (failing.empty() ? "no road" : failing) << "\n";
        EXPECT_FALSE(failing.empty()) << "no road of the table needs " << index;
    }
    // A name left when its index is gone (or renamed) would keep the next index of that name from the test.
    for (const auto& [index, why] : kIndexesNoRoadNeeds) {
        EXPECT_TRUE(offeredBy.contains(index)) << index << " is named as needed by no road, but no store holds it";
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
