#include "app/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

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

// TANDIVO_STOP_AT as the point and the signal, or point 0 when unset or malformed.
struct StopPoint {
    int point = 0;
    int signal = 0;
};

const StopPoint& stopPoint() {
    static const StopPoint asked = [] {
        StopPoint parsed;
        const char* text = std::getenv("TANDIVO_STOP_AT");
        if (!text) return parsed;
        char* end = nullptr;
        const long point = std::strtol(text, &end, 10);
        if (point <= 0 || point > 1'000'000 || *end != ':') return parsed;
        const std::string name = end + 1;
        if (name != "INT" && name != "TERM") return parsed;
        return StopPoint{static_cast<int>(point), name == "INT" ? SIGINT : SIGTERM};
    }();
    return asked;
}

std::atomic<int> passedPoints{0};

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
    if (signal > 0) taken_ = signal;
    return taken_;
}

int StopSignals::wait() {
    while (taken_ == 0) {
        int signal = 0;
        if (sigwait(&set_, &signal) == 0) taken_ = signal;
    }
    return taken_;
}

const char* StopSignals::name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

void StopSignals::passing(const char* where) {
    const StopPoint& asked = stopPoint();
    const int point = ++passedPoints;
    if (asked.point != point) return;
    std::printf("tandivo: sending itself %s at point %d, %s\n", name(asked.signal), point, where);
    std::fflush(stdout);
    kill(getpid(), asked.signal);
}

std::string StopSignals::stopPointReport() {
    const StopPoint& asked = stopPoint();
    if (asked.point == 0) return "";
    const int passed = passedPoints.load();
    if (asked.point <= passed) return "tandivo: point " + std::to_string(asked.point) + " reached";
    return "tandivo: point " + std::to_string(asked.point) + " never reached, the run passed " + std::to_string(passed);
}

}  // namespace tandivo::app
