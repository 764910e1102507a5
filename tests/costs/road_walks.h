#pragma once
// The member roads walked as the cost table walks them, at its two history sizes with a fault seeded or none,
// and the table's bounds on how much more a walk may cost at the larger.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

// A hundred times apart: a walk over the history costs about a hundred times more at the larger, a bounded road
// a little more, as the trees its paths go down are deeper (some 50,000 instructions each time the history
// grows by e times, on the busiest roads). A walk of a few tens of instructions a row held is lost in that at
// twenty times (the table compared 100 with 2,000 and saw nothing under some 400 a row); at a hundred times it
// stands out of it. Small still, as a scene's set-up runs under valgrind too wherever its walk's instructions
// are counted. The bench walks 100,000.
inline constexpr int kSmaller = 100;
inline constexpr int kLarger = 10'000;
// The larger size the seeded walks and the indexes dropped are first walked at, natively: each reads the whole
// history, which its counted steps show at 2,000 already; a walk they do not show is counted again under
// callgrind at kLarger. Making their scenes at 10,000 took the index test over half an hour.
inline constexpr int kSeededLarger = 2'000;

// The instructions each row held more may add to a road: what deeper trees cost between the sizes (up to 36 a
// row, a message sent into a group whose three members' copies hold the history), below what any walk of the
// rows costs.
inline constexpr uint64_t kInstructionsARow = 40;

// The walks the table seeds into every road itself: each row the road holds walked at that many instructions
// after the road's walk, as a fault walking the history would walk it. The cheapest a walk over the rows can
// be (a comparison of a sort, a counter's step) and a few between that and a whole read of a row.
inline constexpr int kRowWalkCosts[] = {50, 100, 400};

// Walks rows rows at about instructionsEach instructions each, nothing of it for the optimiser to drop.
void walkRows(int rows, int instructionsEach);

// A walk of the rows counted on a road's scenes right after the road's own walk, at both sizes.
struct RowWalkCost {
    int instructionsEach = 0;
    uint64_t smaller = 0;
    uint64_t larger = 0;
};

struct RoadGrowth {
    RoadCost smaller;
    RoadCost larger;
    int largerHistory = kLarger;
    // Counted only with instructions, and only where asked (walkAtBothSizes).
    std::vector<RowWalkCost> rowWalks;
};

// The road's growth with the walk of its rows seeded after its own walk: a walk adds its own instructions, and
// nothing else, to what the process executes.
RoadGrowth withRowsWalked(const RoadGrowth& growth, const RowWalkCost& walk);

// name with every character but letters and digits made "_", as gtest and file names take it.
std::string caseName(const std::string& name);

// Between the walks a seed of several names (two indexes dropped together).
inline constexpr std::string_view kSeedsJoined = " & ";

// The road's scene over history with seed (a walk's name, several joined by kSeedsJoined, or nothing) seeded.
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
// yet, and right after an uncounted walk of a scene of the road at the smaller size: what the walks of other
// roads and the set-up of every scene put out of the process's caches (the texts measured, the statements
// prepared) is put back for both sizes alike (a road of 40 million instructions cost up to 4 million less at
// the larger, walked second, without). With rowWalks, the walks of kRowWalkCosts are counted after each walk,
// under callgrind. Every scene is made before any walk, and the walks are counted under one span of callgrind's
// instrumentation: each switch of it throws away the code valgrind translated, which what runs after it
// translates again. Instructions are counted only under callgrind.
std::vector<RoadGrowth> walkAtBothSizes(const std::vector<SeededWalk>& walks, bool rowWalks = false,
                                        int larger = kLarger);
RoadGrowth walkAtBothSizes(const MemberRoad& road, const std::string& seed, int larger = kLarger);

// What grew past its bound between the sizes, one line each; empty when nothing did.
std::vector<std::string> growthFaults(const RoadGrowth& growth);

// Whether the table's verdict on growth waits for its instructions: they were not counted, and the counted steps
// alone pass the table.
bool undecidedWithoutInstructions(const RoadGrowth& growth);

}  // namespace tandivo::test
