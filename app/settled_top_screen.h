#pragma once
// What the executable takes for a settled launch: the screen on top that waits for the member, the log-in
// screen or the root it uncovered, told apart from every state the launch passes through on its way.
#include <string>

namespace tandivo {
class MyAppDelegate;
}

namespace tandivo::app {

// What the phone shows once the launch has settled: the log-in screen waiting for the member, or the root
// uncovered after the log-in screen logged the member in by itself. "" while something is still under way
// (the launch screen, a log-in in progress, the loading screen, a screen coming or going, an alert or another
// screen over the log-in screen). Main queue.
std::string settledTopScreen(const tandivo::MyAppDelegate& delegate);

}  // namespace tandivo::app
