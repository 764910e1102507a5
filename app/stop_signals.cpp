#include "app/stop_signals.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

#include "platform/foundation/stop_request.h"

namespace tandivo::app {
namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Runs before the shared libraries' start-up code and every static constructor: a signal that comes while
// they run waits for the run to take it instead of ending the process. A signal whose action is to be
// ignored is discarded even while held, and a process started by a shell that ignores SIGINT (a script's
// background job) inherits that action: the actions are set to the default, which a held signal never
// takes, so that it waits for the run.
void holdFromTheStart(int, char**, char**) {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction waits {};
    waits.sa_handler = SIG_DFL;
    sigemptyset(&waits.sa_mask);
    sigaction(SIGINT, &waits, nullptr);
    sigaction(SIGTERM, &waits, nullptr);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const kHoldFromTheStart)(int, char**, char**) = holdFromTheStart;

}  // namespace

StopSignals StopSignals::hold() {
    StopSignals signals;
    signals.set_ = stopSet();
    pthread_sigmask(SIG_BLOCK, &signals.set_, nullptr);
    return signals;
}

int StopSignals::requested() {
    if (taken_ != 0) return taken_;
    const timespec now{0, 0};
    int signal;
    while ((signal = sigtimedwait(&set_, nullptr, &now)) < 0 && errno == EINTR) {
    }
    if (signal > 0) {
        taken_ = signal;
        platform::noteStopTaken();
    }
    return taken_;
}

int StopSignals::wait() {
    while (taken_ == 0) {
        int signal = 0;
        if (sigwait(&set_, &signal) == 0) taken_ = signal;
    }
    platform::noteStopTaken();
    return taken_;
}

const char* StopSignals::name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace tandivo::app
