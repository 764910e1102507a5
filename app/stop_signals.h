#pragma once
// SIGINT and SIGTERM as a request to stop the executable's run. They are held back from the start of the
// process, before any library's or the program's own start-up code runs, in every thread, and taken from
// where they wait (never by a handler), so a stop reaches the run at a point it chooses and interrupts no
// other thread's work. One per process, made and used on the main thread. Runs are stopped at a chosen
// point without hoping for timing through platform::passStopPoint (platform/foundation/stop_request.h).
#include <csignal>

namespace tandivo::app {

class StopSignals {
public:
    // Holds SIGINT and SIGTERM back from now on (they are held from the start already; this makes the set
    // that requested() and wait() take).
    static StopSignals hold();

    // The signal that asked to stop (SIGINT or SIGTERM), or 0 while none came. Takes a waiting one; never waits.
    int requested();
    // Waits until one comes and answers it.
    int wait();
    // "SIGINT" or "SIGTERM".
    static const char* name(int signal);

private:
    StopSignals() = default;
    sigset_t set_{};
    int taken_ = 0;
};

}  // namespace tandivo::app
