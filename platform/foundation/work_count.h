#pragma once
// Counts of the work done by roads whose cost must not grow with the history a Device holds: a test or a
// bench reads a count before and after one step and compares the difference at two history sizes, which
// shows a cost that grows where a timing would only blur it. Process-wide and readable on any thread. A
// count sits in hot loops (every child a tree walk steps to), so it is a plain load and store, not a locked
// add, which cost several times the step it counts: steps taken on two threads at once may count once, which
// the deterministic World, running one task at a time, never does.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

enum class Work {
    NodesCompared,        // database nodes compared by content
    JournalSyncs,         // flushes of an append-only journal to disk
    HeldMessagesVisited,  // messages a chat conversation held in memory looked at to find or place one
    ChildrenStepped,      // children of database nodes a walk in key order stepped to (by the node's own map)
    ShownMessagesBounded, // shown messages a page call was handed to find where the page ends
    ShownMessagesRead,    // messages a screen read back from the rows it lists
    // SQLite's own counts of every statement a store runs, read from the statement after each use, so that no
    // code driving it can walk rows unseen: steps of its virtual machine (a few per row it visits), rows a
    // full scan of a table or an index stepped to, and sorts it made in a temporary tree.
    StoreSteps,
    StoreScanSteps,
    StoreSorts,
    CloudMessagesRead,    // messages the chat engine read from the cloud's snapshots
    kKinds
};

namespace detail {
inline std::array<std::atomic<uint64_t>, static_cast<size_t>(Work::kKinds)> workCounts{};
}

inline void countWork(Work work, uint64_t amount = 1) {
    auto& count = detail::workCounts[static_cast<size_t>(work)];
    count.store(count.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Everything counted of work so far in this process.
inline uint64_t workDone(Work work) { return detail::workCounts[static_cast<size_t>(work)].load(std::memory_order_relaxed); }

}  // namespace platform
