/*
 * Turns the arguments and two environment variables into one CommandLine, driven by a table of run
 * options that the parser, the usage line and the help text share. The environment is read first,
 * then the arguments once from left to right, each run option consuming the area and folder that
 * follow it. The first problem ends the reading and comes back as the refusal text.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace tandivo::app {
namespace {

using Run = CommandLine::Run;

// What follows a run's option.
enum class Takes { Nothing, Folder, AreaAndFolder };

struct RunOption {
    std::string_view name;
    std::string_view shortName;  // "" when it has none
    Run run;
    Takes takes;
    // Where a walk's pictures go when no folder is given (an area's go into a folder of its name there).
    std::string_view defaultFolder;
    std::string_view help;
};

// The order here is the order shown in the usage line and the help. The array takes its size from
// the rows, and findRunOption hands out pointers into it, which stay valid for the whole process.
constexpr std::array kRunOptions{
    RunOption{"--until-stopped", "", Run::UntilStopped, Takes::Nothing, "",
              "launch as without an option, then run on until SIGINT or SIGTERM"},
    RunOption{"--screens", "", Run::Screens, Takes::Folder, "build/screens",
              "play the screens walk on a fresh World into folder (build/screens)"},
    RunOption{"--screens-area", "", Run::ScreensArea, Takes::AreaAndFolder, "build/screens",
              "play one area of the walk alone into folder (build/screens/<area>)"},
    RunOption{"--screens-long", "", Run::ScreensLong, Takes::Folder, "build/screens/long",
              "play the walk with long data into folder (build/screens/long)"},
    RunOption{"--screens-long-area", "", Run::ScreensLongArea, Takes::AreaAndFolder, "build/screens/long",
              "play one area of the long-data walk into folder (build/screens/long/<area>)"},
    RunOption{"--screens-areas", "", Run::ScreensAreas, Takes::Nothing, "", "list the walk's areas"},
    RunOption{"--help", "-h", Run::Help, Takes::Nothing, "", "list these options and stop"},
};

constexpr std::string_view kTrace = "--trace";
constexpr std::string_view kTraceHelp = "write the data layer's method trace to stderr (as TANDIVO_TRACE=1 does)";
constexpr std::string_view kLaunchHelp =
    "launch on the data folder ($TANDIVO_DATA or ./tandivo-data), report the screen on top and the badges, stop";

const RunOption* findRunOption(std::string_view argument) {
    for (const RunOption& option : kRunOptions) {
        // Without the check for an empty short name, an empty argument would match the first
        // option that has none.
        if (argument == option.name || (!option.shortName.empty() && argument == option.shortName)) return &option;
    }
    return nullptr;
}

// An option's names, apart by between, and what it takes, as the usage line and the help show it.
std::string synopsis(const RunOption& option, std::string_view between) {
    // With " | " between, the help option reads "-h | --help"; an option without a short name
    // ignores the separator.
    std::string text = option.shortName.empty()
                           ? std::string(option.name)
                           : std::string(option.shortName) + std::string(between) + std::string(option.name);
    if (option.takes == Takes::AreaAndFolder) text += " <area>";
    if (option.takes != Takes::Nothing) text += " [folder]";
    return text;
}

// The settle limit's variable: whole milliseconds up to a day; false when set otherwise.
bool readSettleLimit(const char* text, int64_t& limitMs) {
    // Unset and empty both pass and leave the caller's default in place.
    if (!text || !*text) return true;
    const std::string_view digits(text);
    // Eight digits are enough for 86400000 and keep strtoll far from overflow. Signs, spaces and
    // units are refused here; 99999999 gets through and fails the range check below.
    if (digits.size() > 8 || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    limitMs = std::strtoll(text, nullptr, 10);
    return limitMs <= 86'400'000;
}

// An area or a folder after a run's option; an option or an empty argument is none.
bool isValue(const std::string& argument) { return !argument.empty() && argument.front() != '-'; }

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    const char* trace = std::getenv("TANDIVO_TRACE");
    line.trace = trace && std::string_view(trace) == "1";
    // The fields read before the problem keep their values in the returned line, so a caller has
    // to look at refusal before it acts on run.
    const auto refused = [&line](std::string reason) {
        line.refusal = std::move(reason);
        return line;
    };
    if (const char* limit = std::getenv("TANDIVO_SETTLE_LIMIT_MS"); !readSettleLimit(limit, line.settleLimitMs)) {
        // limit is not null here, since a null one passes readSettleLimit.
        return refused("TANDIVO_SETTLE_LIMIT_MS is \"" + std::string(limit) +
                       "\", not a number of milliseconds up to a day (86400000)");
    }
    const RunOption* chosen = nullptr;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kTrace) {
            line.trace = true;
            // Handled before the run options, so it combines with any of them. It may not split an
            // option from its value: in "--screens --trace out", the last word is an unexpected
            // argument.
            continue;
        }
        const RunOption* option = findRunOption(argument);
        if (!option) {
            return refused(argument.starts_with('-') ? "unknown option \"" + argument + "\""
                                                     : "unexpected argument \"" + argument + "\"");
        }
        // The same option given twice is refused as well.
        if (chosen) {
            return refused(std::string(option->name) + " and " + std::string(chosen->name) + " together: one at a time");
        }
        chosen = option;
        line.run = option->run;
        const bool areaNext = i + 1 < arguments.size() && isValue(arguments[i + 1]);
        if (option->takes == Takes::AreaAndFolder) {
            if (!areaNext) return refused(std::string(option->name) + " needs an area (--screens-areas lists them)");
            // Stepping i past the value keeps the loop from reading it as an option of its own.
            line.area = arguments[++i];
        }
        if (option->takes != Takes::Nothing) {
            // Looked up only now, because i may have moved onto the area. "--screens-area chats"
            // gives build/screens/chats, while "--screens-area chats out" gives just out, with no
            // area folder added.
            const bool folderNext = i + 1 < arguments.size() && isValue(arguments[i + 1]);
            line.folder = std::filesystem::path(option->defaultFolder);
            if (!line.area.empty()) line.folder /= line.area;
            if (folderNext) line.folder = arguments[++i];
        }
    }
    return line;
}

std::string usageLine() {
    std::string choices;
    for (const RunOption& option : kRunOptions) {
        choices += (choices.empty() ? "" : " | ") + synopsis(option, " | ");
    }
    return "usage: tandivo [" + std::string(kTrace) + "] [" + choices + "]";
}

std::string helpText() {
    std::vector<std::pair<std::string, std::string_view>> rows{{"(no option)", kLaunchHelp}};
    for (const RunOption& option : kRunOptions) rows.emplace_back(synopsis(option, ", "), option.help);
    rows.emplace_back(std::string(kTrace), kTraceHelp);
    // The longest name sets the column, so the padding below can't go under zero and the help
    // texts start two spaces after that name.
    size_t width = 0;
    for (const auto& [names, help] : rows) width = std::max(width, names.size());
    std::string text = usageLine() + "\n";
    for (const auto& [names, help] : rows) {
        text += "  " + names + std::string(width - names.size() + 2, ' ') + std::string(help) + "\n";
    }
    return text;
}

}  // namespace tandivo::app
