#pragma once
// A stop asked of the whole process, as far as work below the run must know it, and the run's numbered
// points, at which a test has the process ask itself to stop. The executable holds SIGINT and SIGTERM back
// from its first instant and takes them where it chooses; until it takes one, the signal waits for the
// process, and work that may run long asks here between its pieces. Any thread.
//
// With TANDIVO_STOP_AT="<n>:INT" (or ":TERM") set, the process sends itself that signal when it passes
// its n-th point (passStopPoint), counted from 1 in the order the run passes them.
#include <string>

namespace platform {

// Whether a stop was asked: a SIGINT or SIGTERM waits for the process, or the run took one already.
bool stopAsked();
// The run took a stop signal from where it waited: stopAsked() answers true from now on.
void noteStopTaken();

// The run passes one of its points (where: what it has just done, for the line of a stop there).
void passStopPoint(const std::string& where);
// Under TANDIVO_STOP_AT, a line saying whether its point was reached (how many the run passed when not);
// "" otherwise.
std::string stopPointReport();

}  // namespace platform
