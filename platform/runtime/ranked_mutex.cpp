/*
 * Each thread keeps its own list of held ranked mutexes, which locking checks before acquiring and
 * extends after, and unlocking shortens.
 */
#include "platform/runtime/ranked_mutex.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/failure.h"

namespace platform {
namespace {
// The ranked mutexes this thread holds, in acquisition order (a recursive take appears once per take).
thread_local std::vector<const RankedMutex*> tHeld;

void checkOrder(const RankedMutex& next) {
    // This thread already owns the mutex, so retaking it cannot block: holding ranks 100 and 200,
    // it may take the 100 again.
    if (std::find(tHeld.begin(), tHeld.end(), &next) != tHeld.end()) return;  // recursive take
    for (const RankedMutex* held : tHeld) {
        // Equal ranks fail too, so two different mutexes of rank 200 cannot be nested.
        if (held->rank() >= next.rank()) {
            reportFailure(std::string("lock order: taking \"") + next.name() + "\" (rank " +
                          std::to_string(next.rank()) + ") while holding \"" + held->name() + "\" (rank " +
                          std::to_string(held->rank()) + ")");
            return;
        }
    }
}
}  // namespace

void RankedMutex::lock() {
    checkOrder(*this);
    mutex_.lock();
    tHeld.push_back(this);
}

bool RankedMutex::try_lock() {
    checkOrder(*this);
    if (!mutex_.try_lock()) return false;
    tHeld.push_back(this);
    return true;
}

void RankedMutex::unlock() {
    auto it = std::find(tHeld.rbegin(), tHeld.rend(), this);
    // A reverse iterator's base lies one past its element, hence the next; this erases the latest
    // take and keeps earlier recursive ones.
    if (it != tHeld.rend()) tHeld.erase(std::next(it).base());
    mutex_.unlock();
}

void assertNoLocksHeld(const char* what) {
    if (tHeld.empty()) return;
    reportFailure(std::string(what) + " while holding lock \"" + tHeld.back()->name() + "\"");
}

}  // namespace platform
