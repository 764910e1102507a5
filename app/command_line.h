#pragma once
// What the tandivo executable is asked to do, read from its arguments and environment before anything is
// made: one run (a launch on the data folder, a screens walk, a list) with its area and folder, whether the
// data layer's method trace is written, and how long a launch may take to settle. Arguments it does not
// know are refused with the reason, for the usage line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tandivo::app {

struct CommandLine {
    enum class Run {
        Launch,           // no option: launch, report, stop
        UntilStopped,     // --until-stopped
        Screens,          // --screens [folder]
        ScreensArea,      // --screens-area <area> [folder]
        ScreensLong,      // --screens-long [folder]
        ScreensLongArea,  // --screens-long-area <area> [folder]
        ScreensAreas,     // --screens-areas
        Help,             // -h, --help
    };

    Run run = Run::Launch;
    // The walk's area, for the runs of one area.
    std::string area;
    // Where a walk writes its pictures: the folder given, else its default under build/screens/.
    std::filesystem::path folder;
    // --trace, or TANDIVO_TRACE=1.
    bool trace = false;
    // How long a launch may take to settle: TANDIVO_SETTLE_LIMIT_MS, else 20 s. The tests set 0 to see a
    // launch that does not settle (its first look at the screens comes later).
    int64_t settleLimitMs = 20'000;
    // Why the arguments are refused; empty when they are not.
    std::string refusal;
};

// Reads the arguments after the program's name, and TANDIVO_TRACE and TANDIVO_SETTLE_LIMIT_MS.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// "usage: tandivo [--trace] [...]", one line.
std::string usageLine();
// The usage line, then every option with what it does, one line each.
std::string helpText();

}  // namespace tandivo::app
