#include "app/stop_signals.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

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
    // The stop is noted before the signal leaves the pending set: another thread asking stopAsked() finds it
    // pending or noted at every instant from its coming, never neither (a read it guards would go on).
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    const bool interrupt = sigismember(&pending, SIGINT) == 1;
    if (!interrupt && sigismember(&pending, SIGTERM) != 1) return 0;
    platform::noteStopTaken();
    const timespec now{0, 0};
    int signal;
    while ((signal = sigtimedwait(&set_, nullptr, &now)) < 0 && errno == EINTR) {
    }
    taken_ = signal > 0 ? signal : interrupt ? SIGINT : SIGTERM;
    return taken_;
}

int StopSignals::wait() {
    if (taken_ != 0) return taken_;
    // Waits for one to be pending without taking it (a signal file is readable while one is), so that
    // requested() notes it before it is taken.
    const int file = signalfd(-1, &set_, SFD_CLOEXEC);
    if (file >= 0) {
        pollfd readable{file, POLLIN, 0};
        while (requested() == 0 && (poll(&readable, 1, -1) >= 0 || errno == EINTR)) {
        }
        close(file);
        if (taken_ != 0) return taken_;
    }
    // Without a signal file: taken as it comes, and noted a moment after.
    int signal = 0;
    while (sigwait(&set_, &signal) != 0) {
    }
    platform::noteStopTaken();
    taken_ = signal;
    return taken_;
}

const char* StopSignals::name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace tandivo::app
