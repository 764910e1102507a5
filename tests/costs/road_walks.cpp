#include "tests/costs/road_walks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "core/method_trace.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "tests/support/instruction_count.h"

namespace tandivo::test {
namespace {

// The roads walked once already in this process.
std::set<std::string>& roadsWalked() {
    static std::set<std::string> walked;
    return walked;
}

// A scene made for one counted walk, and the Device current once it was made (its fixture's, none for a
// fixture that names its Devices at every step), made current again for the walk.
struct ReadyScene {
    std::unique_ptr<RoadScene> scene;
    platform::Device* device;
    std::string name;
    RoadCost* cost;
    int history;
    // The growth whose row walks are counted after the walk, at this scene's size; none when not asked.
    RoadGrowth* rowWalksOf;
};

// Instructions of one step of walkRows' inner loop (the empty statement the compiler must keep costs none: the
// count's step and the jump back), and of starting the loop for a row.
constexpr int kStepInstructions = 2;
constexpr int kRowInstructions = 5;

}  // namespace

void walkRows(int rows, int instructionsEach) {
    const int steps = (instructionsEach - kRowInstructions) / kStepInstructions;
    for (int row = 0; row < rows; ++row) {
        for (int step = 0; step < steps; ++step) asm volatile("" ::: "memory");
    }
}

RoadGrowth withRowsWalked(const RoadGrowth& growth, const RowWalkCost& walk) {
    RoadGrowth seeded{growth.smaller, growth.larger, {}};
    if (seeded.smaller.instructions) *seeded.smaller.instructions += walk.smaller;
    if (seeded.larger.instructions) *seeded.larger.instructions += walk.larger;
    return seeded;
}

std::string caseName(const std::string& name) {
    std::string out;
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// Made without the data layer's method trace: a history stored row by row through the managers writes a line
// for each of their calls, which nobody reads and which took a tenth of the set-up's instructions. The walks run
// with it, as they always did.
std::unique_ptr<RoadScene> made(const MemberRoad& road, int history, const std::string& seed) {
    const bool traced = methodTraceShown();
    showMethodTrace(false);
    auto scene = road.make(history);
    for (size_t from = 0; from < seed.size();) {
        const size_t to = std::min(seed.find(kSeedsJoined, from), seed.size());
        scene->seedWalk(seed.substr(from, to - from));
        from = to + kSeedsJoined.size();
    }
    showMethodTrace(traced);
    return scene;
}

bool walkedOnce(const MemberRoad& road) { return roadsWalked().contains(road.name); }

void walkFirst(const MemberRoad& road, RoadScene& scene) {
    scene.walk();
    markWalkedOnce(road);
}

void markWalkedOnce(const MemberRoad& road) { roadsWalked().insert(road.name); }

// The seeded walks of a one-to-one opened by the engine took 19 s with a span a walk, 11 s with one for the
// road; ten roads of the table, in one process, had valgrind translate 577,000 blocks of code with a span a
// road (28 switches), 184,000 with one for them all.
std::vector<RoadGrowth> walkAtBothSizes(const std::vector<SeededWalk>& walks, bool rowWalks, int larger) {
    if (walks.empty()) return {};
    std::vector<RoadGrowth> growths(walks.size());
    for (auto& growth : growths) growth.largerHistory = larger;
    // For each walk, its warming scene, then its scenes at both sizes.
    std::vector<ReadyScene> ready;
    // The set-up's lines go to a capture that is gone before any walk: every capture records every line, and
    // one kept over the walks costs the walk that first outgrows it the copy of all lines before.
    std::optional<platform::LogCapture> quiet(std::in_place);
    for (const auto& walk : walks) {
        if (!walkedOnce(*walk.road)) walkFirst(*walk.road, *made(*walk.road, kSmaller));
    }
    const auto add = [&](std::unique_ptr<RoadScene> scene, std::string name, RoadCost* cost, int history,
                         RoadGrowth* rowWalksOf) {
        ready.push_back({std::move(scene), platform::Device::currentOrNull(), std::move(name), cost, history,
                         rowWalksOf});
    };
    for (size_t i = 0; i < walks.size(); ++i) {
        const MemberRoad& road = *walks[i].road;
        add(made(road, kSmaller), "", nullptr, kSmaller, nullptr);
        for (const auto& [history, cost] : {std::pair{kSmaller, &growths[i].smaller},
                                            std::pair{larger, &growths[i].larger}}) {
            auto scene = made(road, history, walks[i].seed);
            const std::string name = caseName(road.name + " " + std::to_string(history) + " " + walks[i].seed);
            add(std::move(scene), name, cost, history, rowWalks ? &growths[i] : nullptr);
        }
    }
    quiet.reset();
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
            // Each walk's lines in a capture of its own, with every other capture emptied: all cost both sizes
            // alike.
            for (auto& other : ready) other.scene->forgetLog();
            platform::LogCapture walkLog;
            if (!each.cost) {
                each.scene->walk();
                continue;
            }
            *each.cost = costOf([&] { each.scene->walk(); }, each.name);
            if (!each.rowWalksOf || !countingInstructions()) continue;
            auto& counted = each.rowWalksOf->rowWalks;
            counted.resize(std::size(kRowWalkCosts));
            for (size_t k = 0; k < counted.size(); ++k) {
                counted[k].instructionsEach = kRowWalkCosts[k];
                const uint64_t instructions = instructionsOf([&] { walkRows(each.history, kRowWalkCosts[k]); });
                (each.history == kSmaller ? counted[k].smaller : counted[k].larger) = instructions;
            }
        }
    }
    // Each scene's fixture made its Device current over the one before: they go in the reverse order.
    quiet.emplace();
    while (!ready.empty()) ready.pop_back();
    return growths;
}

RoadGrowth walkAtBothSizes(const MemberRoad& road, const std::string& seed, int larger) {
    return walkAtBothSizes(std::vector<SeededWalk>{{&road, seed}}, false, larger).front();
}

// The larger history may cost kInstructionsARow instructions more for each row it holds more, a 1,024th more
// (what the same walk differs by between two scenes of a road) and 20,000 more: a walk of the rows at 50
// instructions each, 10,000 more at the larger, fails on every road. The 20,000 is what the process's state
// beside the road moves a walk by (a device's push registration by 19,000 between its scenes); the allocator's
// own instructions, which moved the posts' roads by hundreds of thousands, are not counted (instructionsOf).
// Instructions are bounded only where both sizes counted them. The counted steps, exact, may grow by a fifth and
// 50: a walk of the store or the tree over the history takes thousands more.
std::vector<std::string> growthFaults(const RoadGrowth& growth) {
    std::vector<std::string> faults;
    const auto bound = [&](const char* what, uint64_t smaller, uint64_t larger, uint64_t allowed) {
        if (larger > smaller + allowed) {
            faults.push_back(std::string(what) + " " + std::to_string(smaller) + " -> " + std::to_string(larger));
        }
    };
    if (growth.smaller.instructions && growth.larger.instructions) {
        const uint64_t smaller = *growth.smaller.instructions;
        bound("instructions", smaller, *growth.larger.instructions,
              kInstructionsARow * uint64_t(growth.largerHistory - kSmaller) + smaller / 1024 + 20'000);
    }
    const auto steps = [&](const char* what, uint64_t smaller, uint64_t larger) {
        bound(what, smaller, larger, smaller / 5 + 50);
    };
    steps("store steps", growth.smaller.storeSteps, growth.larger.storeSteps);
    steps("scan steps", growth.smaller.storeScanSteps, growth.larger.storeScanSteps);
    steps("sorts", growth.smaller.storeSorts, growth.larger.storeSorts);
    steps("children stepped", growth.smaller.childrenStepped, growth.larger.childrenStepped);
    return faults;
}

bool undecidedWithoutInstructions(const RoadGrowth& growth) {
    return !(growth.smaller.instructions && growth.larger.instructions) && growthFaults(growth).empty();
}

}  // namespace tandivo::test
