#pragma once
// A recursive mutex with a rank. A thread may only take a mutex whose rank is higher than every other
// ranked mutex it already holds, so a lock-order mistake fails loudly at once instead of deadlocking
// some day. Ranks are listed in lock_ranks.h, outermost first.
#include <mutex>
#include <string>

namespace platform {

class RankedMutex {
public:
    RankedMutex(int rank, const char* name) : rank_(rank), name_(name) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

    int rank() const { return rank_; }
    const char* name() const { return name_; }

private:
    std::recursive_mutex mutex_;
    int rank_;
    const char* name_;
};

// Fails (through the handler) when the calling thread holds any ranked mutex. Called before posting an
// event and before calling a completion, since callers may take any lock from there.
void assertNoLocksHeld(const char* what);


}  // namespace platform
