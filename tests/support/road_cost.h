#pragma once
// What one walk of a member's road costs, counted where no code on the road can step around it: the
// instructions the process executes meanwhile (valgrind's callgrind), the rows SQLite visits for every store
// (its own counters of each statement, tallied by the store) and the children of database nodes stepped to
// (the tree's own count). A walk that copies a list, reads a table or a location whole, or loops over a history
// shows in them whether or not it counts itself.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandivo::test {

struct RoadCost {
    std::optional<uint64_t> instructions;  // counted only under callgrind
    uint64_t storeSteps = 0;               // SQLite's virtual machine steps (a few per row visited)
    uint64_t storeScanSteps = 0;           // rows full scans stepped to
    uint64_t storeSorts = 0;               // sorts in temporary trees
    uint64_t childrenStepped = 0;
};

// The cost of walk, which runs the road and lets everything it starts settle. Instructions are counted only
// under callgrind (runUnderCallgrind); elsewhere they are left out and the rest is counted. name names callgrind's
// file when it is kept (instructionsOf).
RoadCost costOf(const std::function<void()>& walk, const std::string& name = "walk");

// A cost's counts in one line, for a test's table ("12,345,678 instructions, 1,234 store steps, ...", or
// "instructions not counted, 1,234 store steps, ...").
std::string describeCost(const RoadCost& cost);

}  // namespace tandivo::test
