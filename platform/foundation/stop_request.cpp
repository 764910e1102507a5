#include "platform/foundation/stop_request.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<bool> stopTaken{false};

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

bool stopAsked() {
    // Held back, a stop signal waits among the pending ones; looking takes nothing. The pending set is looked at
    // before the note: the run notes a stop before it takes its signal, so one taken since the look is noted.
    sigset_t pending;
    if (sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1)) {
        return true;
    }
    return stopTaken.load();
}

// Ordered with the system calls around it: the run notes a stop before it takes the signal off the pending set.
void noteStopTaken() { stopTaken.store(true); }

void passStopPoint(const std::string& where) {
    const StopPoint& asked = stopPoint();
    const int point = ++passedPoints;
    if (asked.point != point) return;
    std::printf("tandivo: sending itself %s at point %d, %s\n", asked.signal == SIGINT ? "SIGINT" : "SIGTERM", point, where.c_str());
    std::fflush(stdout);
    kill(getpid(), asked.signal);
}

std::string stopPointReport() {
    const StopPoint& asked = stopPoint();
    if (asked.point == 0) return "";
    const int passed = passedPoints.load();
    if (asked.point <= passed) return "tandivo: point " + std::to_string(asked.point) + " reached";
    return "tandivo: point " + std::to_string(asked.point) + " never reached, the run passed " + std::to_string(passed);
}

}  // namespace platform
