#pragma once
// What a child-added listener started at an inclusive time already holds: the ids stored in that very
// millisecond. Several items may share a millisecond, so a listener restarting from the newest stored time
// starts at that time, not after it; it then delivers the stored ones again first, and each of those is
// passed over once, so every item is stored and announced once and none stamped in that millisecond is lost.
// Made when the listener is attached and shared by its deliveries, which may run on a concurrent queue.
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_StartBoundary {
public:
    explicit MyTD_StartBoundary(const std::vector<std::string>& storedIds);
    MyTD_StartBoundary(const MyTD_StartBoundary&) = delete;
    MyTD_StartBoundary& operator=(const MyTD_StartBoundary&) = delete;

    // True the first time one of the stored ids is delivered (the caller passes it over); false for any
    // other id, and for a stored one delivered again later.
    bool passOver(const std::string& id);

private:
    platform::RankedMutex mutex_{platform::lock_rank::kLeaf, "MyTD_StartBoundary"};
    std::unordered_set<std::string> waiting_;
};

}  // namespace tandivo
