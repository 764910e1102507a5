/*
 * Picks a listener's start time and ticks off each stored id once.
 */
#include "core/MyTD_StartBoundary.h"

#include <mutex>

namespace tandivo {

int64_t MyTD_StartBoundary::startAt(int64_t newestStored) { return isStored(newestStored) ? newestStored : 1; }

MyTD_StartBoundary::MyTD_StartBoundary(const std::vector<std::string>& storedIds)
    : waiting_(storedIds.begin(), storedIds.end()) {}

bool MyTD_StartBoundary::passOver(const std::string& id) {
    const std::lock_guard lock(mutex_);
    // Erase tests and removes under one lock, so of two concurrent deliveries of an id only one
    // gets true.
    return waiting_.erase(id) > 0;
}

}  // namespace tandivo
