// The tandivo executable. Without an option it launches the application on its data folder and reports
// what it came to (application_launch.h); with --screens [folder] it plays the screens walk instead, on a
// World of its own; with --screens-area <area> [folder] one area of it alone, and --screens-areas lists the
// areas (see screens_walk.h); --screens-long [folder] and --screens-long-area <area> [folder] play it with
// long data. SIGINT and SIGTERM are held from the start of the process, so either stops any run cleanly.
// Arguments it does not take are refused with status 2 before anything is made (command_line.h); --help
// lists the options.
#include <cstdio>
#include <string>
#include <vector>

#include "app/application_launch.h"
#include "app/command_line.h"
#include "app/stop_signals.h"
#include "app/walk/screens_walk.h"
#include "core/method_trace.h"
#include "platform/foundation/stop_request.h"

namespace {

// The status of arguments refused.
constexpr int kUsageStatus = 2;

int run(const tandivo::app::CommandLine& line, tandivo::app::StopSignals& stop) {
    using tandivo::app::CommandLine;
    using tandivo::app::WalkLength;
    switch (line.run) {
        case CommandLine::Run::Help:
            std::printf("%s", tandivo::app::helpText().c_str());
            return 0;
        case CommandLine::Run::ScreensAreas:
            for (const std::string& area : tandivo::app::screensWalkAreas()) std::printf("%s\n", area.c_str());
            return 0;
        case CommandLine::Run::Screens: return tandivo::app::runScreensWalk(line.folder, stop);
        case CommandLine::Run::ScreensLong: return tandivo::app::runScreensWalk(line.folder, stop, WalkLength::Long);
        case CommandLine::Run::ScreensArea: return tandivo::app::runScreensWalkArea(line.area, line.folder, stop);
        case CommandLine::Run::ScreensLongArea:
            return tandivo::app::runScreensWalkArea(line.area, line.folder, stop, WalkLength::Long);
        case CommandLine::Run::Launch:
        case CommandLine::Run::UntilStopped: return tandivo::app::runApplicationLaunch(line, stop);
    }
    return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
    // Each line reaches a pipe as it is written, so a walk's steps show as they end.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Before any thread starts, so that every one holds them back and only the run takes them.
    auto stop = tandivo::app::StopSignals::hold();
    platform::passStopPoint("the stop signals held");
    using tandivo::app::CommandLine;
    CommandLine line = tandivo::app::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.refusal.empty() && (line.run == CommandLine::Run::ScreensArea || line.run == CommandLine::Run::ScreensLongArea)) {
        line.refusal = tandivo::app::screensWalkAreaRefusal(line.area);
    }
    if (!line.refusal.empty()) {
        std::fprintf(stderr, "tandivo: %s\n%s\n", line.refusal.c_str(), tandivo::app::usageLine().c_str());
        return kUsageStatus;
    }
    tandivo::showMethodTrace(line.trace);
    const int status = run(line, stop);
    if (const std::string report = platform::stopPointReport(); !report.empty()) {
        std::fprintf(stderr, "%s\n", report.c_str());
    }
    return status;
}
