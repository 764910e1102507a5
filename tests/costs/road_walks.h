#pragma once
// The member roads walked as the cost table walks them, at its two history sizes with a fault seeded or none,
// and the table's bounds on how much more a walk may cost at the larger.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

// Small, as a scene's set-up runs under valgrind too wherever its walk's instructions are counted, and twenty
// times apart: a walk over the history costs about twenty times more at the larger, a bounded road a little
// more. The bench walks 100,000.
inline constexpr int kSmaller = 100;
inline constexpr int kLarger = 2'000;

struct RoadGrowth {
    RoadCost smaller;
    RoadCost larger;
};

// name with every character but letters and digits made "_", as gtest and file names take it.
std::string caseName(const std::string& name);

// The road's scene over history with seed (a walk's name, or nothing) seeded.
std::unique_ptr<RoadScene> made(const MemberRoad& road, int history, const std::string& seed = "");

// Whether the road was walked once in this process already, and its first walk, not counted, on a scene at the
// smaller size (or the record that such a walk was made): what the process does once on a road (string tables,
// caches) is charged to neither size of the walks counted after.
bool walkedOnce(const MemberRoad& road);
void walkFirst(const MemberRoad& road, RoadScene& scene);
void markWalkedOnce(const MemberRoad& road);

// A road with a walk seeded into it (a walk's name, or "" for none).
struct SeededWalk {
    const MemberRoad* road;
    std::string seed;
};

// Each walk at both sizes, on a scene of its own, after a first walk of each road the process has not walked
// yet. Every scene is made before any walk, and the walks are counted under one span of callgrind's
// instrumentation: each switch of it throws away the code valgrind translated, which what runs after it
// translates again. Instructions are counted only under callgrind.
std::vector<RoadGrowth> walkAtBothSizes(const std::vector<SeededWalk>& walks);
RoadGrowth walkAtBothSizes(const MemberRoad& road, const std::string& seed);

// What grew past its bound between the sizes, one line each; empty when nothing did.
std::vector<std::string> growthFaults(const RoadGrowth& growth);

// Whether the table's verdict on growth waits for its instructions: they were not counted, and the counted steps
// alone pass the table.
bool undecidedWithoutInstructions(const RoadGrowth& growth);

}  // namespace tandivo::test
