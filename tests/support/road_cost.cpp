/*
 * Measures one walk by reading running work tallies before and after it and keeping the
 * differences, with an instruction count added when the process can take one. The result can then
 * be printed as a single line.
 */
#include "tests/support/road_cost.h"

#include "platform/foundation/work_count.h"
#include "tests/support/instruction_count.h"

namespace tandivo::test {
namespace {

// 12345678 as "12,345,678".
std::string groupedNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so commas already placed never shift the next position: 12345678 gets
    // one at 5, then one at 2, and stops. Three digits or fewer stay as they are.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

RoadCost costOf(const std::function<void()>& walk, const std::string& name) {
    using platform::Work;
    using platform::workDone;
    // Work done before the walk, such as filling the stores, is already in these tallies and must
    // not be charged to it.
    const uint64_t steps = workDone(Work::StoreSteps);
    const uint64_t scanSteps = workDone(Work::StoreScanSteps);
    const uint64_t sorts = workDone(Work::StoreSorts);
    const uint64_t children = workDone(Work::ChildrenStepped);
    RoadCost cost;
    if (countingInstructions()) {
        cost.instructions = instructionsOf(walk, name);
    } else {
        walk();
    }
    cost.storeSteps = workDone(Work::StoreSteps) - steps;
    cost.storeScanSteps = workDone(Work::StoreScanSteps) - scanSteps;
    cost.storeSorts = workDone(Work::StoreSorts) - sorts;
    cost.childrenStepped = workDone(Work::ChildrenStepped) - children;
    return cost;
}

std::string describeCost(const RoadCost& cost) {
    const std::string instructions =
        cost.instructions ? groupedNumber(*cost.instructions) + " instructions" : "instructions not counted";
    return instructions + ", " + groupedNumber(cost.storeSteps) + " store steps (" +
           groupedNumber(cost.storeScanSteps) + " scanning, " + groupedNumber(cost.storeSorts) + " sorts), " +
           groupedNumber(cost.childrenStepped) + " children stepped";
}

}  // namespace tandivo::test
