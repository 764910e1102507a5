#pragma once
// SIGINT and SIGTERM as a request to stop the executable's run. They are held back from hold() on, in the
// calling thread and every thread it starts afterwards, and taken from where they wait (never by a
// handler), so a stop reaches the run at a point it chooses and interrupts no other thread's work. One
// per process, made and used on the main thread before the World starts its threads.
#include <csignal>

namespace tandivo::app {

class StopSignals {
public:
    // Holds SIGINT and SIGTERM back from now on.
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
