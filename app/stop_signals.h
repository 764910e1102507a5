#pragma once
// SIGINT and SIGTERM as a request to stop the executable's run. They are held back from the start of the
// process, before any library's or the program's own start-up code runs, in every thread, and taken from
// where they wait (never by a handler), so a stop reaches the run at a point it chooses and interrupts no
// other thread's work. One per process, made and used on the main thread.
//
// Runs can be stopped at a chosen point without hoping for timing: with TANDIVO_STOP_AT="<n>:INT" (or
// ":TERM") set, the process sends itself that signal when it passes its n-th point (passing()), counted
// from 1 in the order the run passes them.
#include <csignal>
#include <string>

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

    // The run passes one of its points (where: what it has just done, for the line of a stop there). Any
    // thread.
    static void passing(const char* where);
    // Under TANDIVO_STOP_AT, a line saying whether its point was reached (how many the run passed when not);
    // "" otherwise.
    static std::string stopPointReport();

private:
    StopSignals() = default;
    sigset_t set_{};
    int taken_ = 0;
};

}  // namespace tandivo::app
