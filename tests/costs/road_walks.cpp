#include "tests/costs/road_walks.h"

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
};

}  // namespace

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
    if (!seed.empty()) scene->seedWalk(seed);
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
std::vector<RoadGrowth> walkAtBothSizes(const std::vector<SeededWalk>& walks) {
    if (walks.empty()) return {};
    platform::LogCapture quiet;
    for (const auto& walk : walks) {
        if (!walkedOnce(*walk.road)) walkFirst(*walk.road, *made(*walk.road, kSmaller));
    }
    std::vector<RoadGrowth> growths(walks.size());
    std::vector<ReadyScene> ready;
    for (size_t i = 0; i < walks.size(); ++i) {
        const MemberRoad& road = *walks[i].road;
        for (const auto& [history, cost] : {std::pair{kSmaller, &growths[i].smaller},
                                            std::pair{kLarger, &growths[i].larger}}) {
            auto scene = made(road, history, walks[i].seed);
            const std::string name = caseName(road.name + " " + std::to_string(history) + " " + walks[i].seed);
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

RoadGrowth walkAtBothSizes(const MemberRoad& road, const std::string& seed) {
    return walkAtBothSizes(std::vector<SeededWalk>{{&road, seed}}).front();
}

// Twenty times the history may cost a fifth more instructions (the trees a path goes down are four or five
// levels deeper, which costs the busiest roads a tenth) and 20,000 more, and a fifth more counted steps and 50
// more; a walk over the history costs far more (the cheapest walk seeded below adds some 270,000 instructions
// past that bound). The 20,000 is the allocator's: where a walk's allocation reaches for fresh memory at one size
// and not at the other, that costs a few thousand instructions, a fifth of the cheapest roads (a message sent to
// a topic, 10,000), and which size does so turns on what the process allocated before (the temporary folder's
// name among it, and the road's other scenes, alive until every walk is counted). Instructions are bounded only
// where both sizes counted them.
std::vector<std::string> growthFaults(const RoadGrowth& growth) {
    std::vector<std::string> faults;
    const auto bound = [&](const char* what, uint64_t smaller, uint64_t larger, uint64_t slack) {
        if (larger > smaller + smaller / 5 + slack) {
            faults.push_back(std::string(what) + " " + std::to_string(smaller) + " -> " + std::to_string(larger));
        }
    };
    if (growth.smaller.instructions && growth.larger.instructions) {
        bound("instructions", *growth.smaller.instructions, *growth.larger.instructions, 20'000);
    }
    bound("store steps", growth.smaller.storeSteps, growth.larger.storeSteps, 50);
    bound("scan steps", growth.smaller.storeScanSteps, growth.larger.storeScanSteps, 50);
    bound("sorts", growth.smaller.storeSorts, growth.larger.storeSorts, 50);
    bound("children stepped", growth.smaller.childrenStepped, growth.larger.childrenStepped, 50);
    return faults;
}

bool undecidedWithoutInstructions(const RoadGrowth& growth) {
    return !(growth.smaller.instructions && growth.larger.instructions) && growthFaults(growth).empty();
}

}  // namespace tandivo::test
