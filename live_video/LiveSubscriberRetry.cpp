/*
 * Keeps one map entry per failed stream, so having an entry means it has failed since it last
 * connected.
 */
#include "live_video/LiveSubscriberRetry.h"

#include <algorithm>

namespace tandivo {

LiveSubscriberRetry::Failure LiveSubscriberRetry::failed(const std::string& streamId) {
    const auto [it, first] = streams_.try_emplace(streamId);
    State& state = it->second;
    // Taken before the doubling below: successive failures wait 1000, 2000, 4000, 8000, 16000,
    // then 30000 ms.
    const Failure failure{first, state.nextWaitMs};
    state.nextWaitMs = std::min(state.nextWaitMs * 2, kLongestWaitMs);
    state.waiting = true;
    return failure;
}

void LiveSubscriberRetry::due(const std::string& streamId) {
    // The entry stays, so the next failure is quiet and waits longer.
    if (const auto it = streams_.find(streamId); it != streams_.end()) it->second.waiting = false;
}

bool LiveSubscriberRetry::waiting(const std::string& streamId) const {
    const auto it = streams_.find(streamId);
    return it != streams_.end() && it->second.waiting;
}

}  // namespace tandivo
