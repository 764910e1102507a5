#pragma once
// When the live session screen tries a failed stream's subscriber again, and whether a failure is worth
// an alert: the first failure of a stream alerts, later ones stay quiet until it connects; each failure
// waits before the next try, 1 s at first, doubling up to 30 s. A member of its screen; main queue only.
#include <cstdint>
#include <map>
#include <string>

namespace tandivo {

class LiveSubscriberRetry {
public:
    static constexpr int64_t kFirstWaitMs = 1000;
    static constexpr int64_t kLongestWaitMs = 30000;

    struct Failure {
        bool alert = false;
        int64_t waitMs = 0;  // until due() may be called
    };

    // The stream's subscriber failed: it waits from now on.
    Failure failed(const std::string& streamId);
    // Its wait is over: the next layout pass may try it.
    void due(const std::string& streamId);
    bool waiting(const std::string& streamId) const;
    // It connected: the next failure alerts again and waits the shortest time.
    void connected(const std::string& streamId) { streams_.erase(streamId); }
    // The stream ended.
    void forget(const std::string& streamId) { streams_.erase(streamId); }

private:
    struct State {
        int64_t nextWaitMs = kFirstWaitMs;
        bool waiting = false;
    };
    std::map<std::string, State> streams_;
};

}  // namespace tandivo
