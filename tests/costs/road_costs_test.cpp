// Every road of the table of member roads walked at two history sizes, its cost counted in instructions
// (callgrind), SQLite's steps of every store and the children of database nodes stepped to: the larger history
// may cost only a little more. And the faults the table is there to catch, made by rule from each road: every
// walk a fault could add to it without counting itself (a whole read of what grows with the history, from the
// store, the cloud or memory), and every index of its store dropped; each fails the table.
#include <cctype>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/method_trace.h"
#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"
#include "platform/runtime/device.h"
#include "tests/support/instruction_count.h"
#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

// A road as the test's output names it.
void PrintTo(const MemberRoad& road, std::ostream* out) { *out << road.name; }

namespace {

// Small, as every scene's set-up runs under valgrind too, and twenty times apart: a walk over the history costs
// about twenty times more at the larger, a bounded road a little more. The bench walks 100,000.
constexpr int kSmaller = 100;
constexpr int kLarger = 2'000;

struct RoadGrowth {
    RoadCost smaller;
    RoadCost larger;
};

// name with every character but letters and digits made "_", as gtest and file names take it.
std::string caseName(const std::string& name) {
    std::string out;
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The road's scene over history with seed (a walk's name, or nothing) seeded, made without the data layer's
// method trace: a history stored row by row through the managers writes a line for each of their calls, which
// nobody reads and which took a tenth of the set-up's instructions. The walks run with it, as they always did.
std::unique_ptr<RoadScene> made(const MemberRoad& road, int history, const std::string& seed = "") {
    const bool traced = methodTraceShown();
    showMethodTrace(false);
    auto scene = road.make(history);
    if (!seed.empty()) scene->seedWalk(seed);
    showMethodTrace(traced);
    return scene;
}

// The roads walked once already in this process.
std::set<std::string>& roadsWalked() {
    static std::set<std::string> walked;
    return walked;
}

bool walkedOnce(const MemberRoad& road) { return roadsWalked().contains(road.name); }

// A first walk of the road, not counted, on a scene at the smaller size: what the process does once on it
// (string tables, caches) is charged to neither size.
void walkFirst(const MemberRoad& road, RoadScene& scene) {
    scene.walk();
    roadsWalked().insert(road.name);
}

// A scene made for one counted walk, and the Device current once it was made (its fixture's, none for a
// fixture that names its Devices at every step), made current again for the walk.
struct ReadyScene {
    std::unique_ptr<RoadScene> scene;
    platform::Device* device;
    std::string name;
    RoadCost* cost;
};

// The road walked at both sizes with each seed (a walk's name, or "" for none) seeded, each walk on a scene of its
// own. Every scene is made before any walk, and the walks are counted under one span of callgrind's
// instrumentation: each switch of it throws away the code valgrind translated, which the scenes made after it
// translated again (the seeded walks of a one-to-one opened by the engine took 19 s so, 11 s this way).
std::vector<RoadGrowth> walkAtBothSizes(const MemberRoad& road, const std::vector<std::string>& seeds) {
    if (seeds.empty()) return {};
    platform::LogCapture quiet;
    if (!walkedOnce(road)) walkFirst(road, *made(road, kSmaller));
    std::vector<RoadGrowth> growths(seeds.size());
    std::vector<ReadyScene> ready;
    for (size_t i = 0; i < seeds.size(); ++i) {
        for (const auto& [history, cost] : {std::pair{kSmaller, &growths[i].smaller},
                                            std::pair{kLarger, &growths[i].larger}}) {
            auto scene = made(road, history, seeds[i]);
            const std::string name = caseName(road.name + " " + std::to_string(history) + " " + seeds[i]);
            ready.push_back({std::move(scene), platform::Device::currentOrNull(), name, cost});
        }
    }
    {
        InstrumentedSpan span;
        for (auto& each : ready) {
            std::optional<platform::DeviceScope> itsDevice;
            std::optional<platform::WorldSideScope> noDevice;
            if (each.device) {
                itsDevice.emplace(*each.device);
            } else {
                noDevice.emplace();
            }
            quiet.clear();
            *each.cost = costOf([&] { each.scene->walk(); }, each.name);
        }
    }
    // Each scene's fixture made its Device current over the one before: they go in the reverse order.
    while (!ready.empty()) ready.pop_back();
    return growths;
}

RoadGrowth walkAtBothSizes(const MemberRoad& road, const std::string& seed = "") {
    return walkAtBothSizes(road, std::vector<std::string>{seed}).front();
}

// What grew past its bound between the sizes, one line each; empty when nothing did. Twenty times the history
// may cost a fifth more instructions (the trees a path goes down are four or five levels deeper, which costs the
// busiest roads a tenth) and 20,000 more, and a fifth more counted steps and 50 more; a walk over the history
// costs far more (the cheapest walk seeded below adds some 270,000 instructions past that bound). The 20,000 is
// the allocator's: where a walk's allocation reaches for fresh memory at one size and not at the other, that
// costs a few thousand instructions, a fifth of the cheapest roads (a message sent to a topic, 10,000), and
// which size does so turns on what the process allocated before (the temporary folder's name among it, and the
// road's other scenes, alive until every walk is counted).
std::vector<std::string> growthFaults(const RoadGrowth& growth) {
    std::vector<std::string> faults;
    const auto bound = [&](const char* what, uint64_t smaller, uint64_t larger, uint64_t slack) {
        if (larger > smaller + smaller / 5 + slack) {
            faults.push_back(std::string(what) + " " + std::to_string(smaller) + " -> " + std::to_string(larger));
        }
    };
    bound("instructions", growth.smaller.instructions, growth.larger.instructions, 20'000);
    bound("store steps", growth.smaller.storeSteps, growth.larger.storeSteps, 50);
    bound("scan steps", growth.smaller.storeScanSteps, growth.larger.storeScanSteps, 50);
    bound("sorts", growth.smaller.storeSorts, growth.larger.storeSorts, 50);
    bound("children stepped", growth.smaller.childrenStepped, growth.larger.childrenStepped, 50);
    return faults;
}

class RoadCostTest : public ::testing::TestWithParam<MemberRoad> {};

TEST_P(RoadCostTest, CostsAsMuchWhateverTheHistory) {
    const MemberRoad& road = GetParam();
    const RoadGrowth growth = walkAtBothSizes(road);
    std::cout << road.name << "\n  at " << kSmaller << ": " << describeCost(growth.smaller) << "\n  at " << kLarger
              << ": " << describeCost(growth.larger) << "\n";
    EXPECT_GT(growth.smaller.instructions, 0u);
    const auto faults = growthFaults(growth);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

class RoadSeedTest : public ::testing::TestWithParam<MemberRoad> {};

// Each walk seeded alone into the road, at both sizes: the table notices every one. An index dropped need not
// slow every road (a road may not read through it): each index is shown to fail some road below.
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
    const std::vector<RoadGrowth> growths = walkAtBothSizes(road, seeds);
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(seeds[i]);
        const auto faults = growthFaults(growths[i]);
        std::cout << road.name << " + " << seeds[i] << "\n  at " << kSmaller << ": " << describeCost(growths[i].smaller)
                  << "\n  at " << kLarger << ": " << describeCost(growths[i].larger) << "\n";
        EXPECT_FALSE(faults.empty()) << "the table passes " << road.name << " with " << seeds[i];
    }
}

// Indexes no road of the table needs at its sizes, each with why.
const std::map<std::string, std::string> kIndexesNoRoadNeeds = {
    {std::string(kWithoutIndex) + "conversations_by_user_time",
     "it orders the conversation lists, which the list reads once at its start: the active one whole, by what "
     "it is for, and the newest 150 of the archive; with a large archive the list's start syncs the archive "
     "whole from the cloud, which costs more than the index saves"}};

// SQLite's steps of one walk of the scene (instructions not counted).
uint64_t storeStepsOf(RoadScene& scene) {
    const uint64_t before = platform::workDone(platform::Work::StoreSteps);
    scene.walk();
    return platform::workDone(platform::Work::StoreSteps) - before;
}

// Each index dropped, walked at both sizes on the roads that read through it (a road whose statements take the
// same steps at the smaller size without it does not), until one fails.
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
            roadsWalked().insert(road.name);
        }
    }
    EXPECT_FALSE(offeredBy.empty());
    for (const auto& [index, roads] : offeredBy) {
        std::string failing;
        for (const MemberRoad* road : roads) {
            if (storeStepsOf(*made(*road, kSmaller, index)) == unseededSteps[road]) continue;
            const auto faults = growthFaults(walkAtBothSizes(*road, index));
            if (!faults.empty()) {
                failing = road->name + ": " + ::testing::PrintToString(faults);
                break;
            }
        }
        std::cout << index << " fails " << (failing.empty() ? "no road" : failing) << "\n";
        if (const auto named = kIndexesNoRoadNeeds.find(index); named != kIndexesNoRoadNeeds.end()) {
            EXPECT_TRUE(failing.empty()) << index << " is named as needed by no road, yet fails " << failing;
        } else {
            EXPECT_FALSE(failing.empty()) << "no road of the table needs " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadSeedTest, ::testing::ValuesIn(memberRoads()),
                         [](const auto& instance) { return caseName(instance.param.name); });

INSTANTIATE_TEST_SUITE_P(Roads, RoadCostTest, ::testing::ValuesIn(memberRoads()),
                         [](const auto& instance) { return caseName(instance.param.name); });

}  // namespace
}  // namespace tandivo::test

int main(int argc, char** argv) {
    if (const int status = tandivo::test::runUnderCallgrind(argc, argv); status >= 0) return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
