#pragma once
// The executable's launch run: one threaded World on the embedded default (a data folder on disk) and one
// Device, the installation of the application on it. It launches the application as the phone does (the
// log-in screen logs the last member in again when that member's auto-login is on), reports the screen on
// top once the launch has settled and the badges, and stops; with --until-stopped it runs on until SIGINT or
// SIGTERM asks it to stop. Runs on the process's main thread, which never calls the data layer itself.
namespace tandivo::app {

struct CommandLine;
class StopSignals;

// Answers the process's status: 0 after a clean stop, whenever a signal asks for it (a stop before the
// launch settled says so); 3 when the launch did not settle within the command line's limit; 1 when the
// data folder cannot be used (a file it cannot read and write, or another run holding it, refused before
// anything there changes) or a service did not start, with a line on stderr saying why.
int runApplicationLaunch(const CommandLine& line, StopSignals& stop);

}  // namespace tandivo::app
