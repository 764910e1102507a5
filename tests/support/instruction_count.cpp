#include "tests/support/instruction_count.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// Where the run under callgrind finds its files: "<folder>/instructions", callgrind adding ".<pid>.<dump>".
constexpr const char* kFilesVariable = "TANDIVO_CALLGRIND_FILES";

bool onlyLists(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") return true;
    }
    return false;
}

// The count of the dump file written for label, less the allocator's: the instructions of the file's cost lines
// (callgrind's only event without cache simulation), less the calls made into the allocator from outside it,
// each with all it ran (its locks among it). Nothing when the file is missing or was written for another dump.
// The allocator's work for the same allocations turns on what the process allocated before: the slabs and
// arenas other scenes left, not the walk, made the same opening of the news page cost 2 million instructions
// more at the larger history beside the table's other roads, 165,000 more without the allocator's. A walk that
// allocates for every row still costs the code that fills each allocation.
std::optional<uint64_t> totalsOf(const std::filesystem::path& file, const std::string& label) {
    std::ifstream in(file);
    bool ours = false;
    bool counted = false;
    uint64_t total = 0;
    uint64_t allocator = 0;
    // Objects by callgrind's compressed name "(<n>)", given in full the first time.
    std::map<std::string, std::string> objects;
    const auto objectOf = [&](const std::string& given) {
        const size_t close = given.find(") ");
        if (!given.starts_with("(") || close == std::string::npos) {
            const auto known = objects.find(given);
            return known != objects.end() ? known->second : given;
        }
        return objects[given.substr(0, close + 1)] = given.substr(close + 2);
    };
    const auto isAllocator = [](const std::string& object) { return object.find("libjemalloc") != std::string::npos; };
    std::string object;
    std::optional<std::string> calledObject;
    // The cost line after a "calls=" line is the call's, all the called function ran.
    bool callCost = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "desc: Trigger: Client Request: " + label) ours = true;
        if (line.starts_with("ob=")) {
            object = objectOf(line.substr(3));
            continue;
        }
        if (line.starts_with("cob=")) {
            calledObject = objectOf(line.substr(4));
            continue;
        }
        if (line.starts_with("calls=")) {
            callCost = true;
            continue;
        }
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                              line[0] == '-' || line[0] == '*')) {
            continue;
        }
        const size_t space = line.find(' ');
        const uint64_t cost = space == std::string::npos ? 0 : std::strtoull(line.c_str() + space + 1, nullptr, 10);
        if (std::exchange(callCost, false)) {
            if (isAllocator(calledObject.value_or(object)) && !isAllocator(object)) allocator += cost;
            calledObject.reset();
            continue;
        }
        total += cost;
        counted = true;
    }
    return ours && counted ? std::optional<uint64_t>(total - std::min(allocator, total)) : std::nullopt;
}

// The spans alive (InstrumentedSpan): while any is, instrumentation stays on. Steps run on the test's thread.
int openSpans = 0;

void startInstrumentation() {
    if (openSpans == 0) CALLGRIND_START_INSTRUMENTATION;
}

void stopInstrumentation() {
    if (openSpans == 0) CALLGRIND_STOP_INSTRUMENTATION;
}

}  // namespace

int runUnderCallgrind(int argc, char** argv) {
    if (RUNNING_ON_VALGRIND || onlyLists(argc, argv)) return -1;
    return runUnderCallgrind(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}

int runUnderCallgrind(const std::string& program, const std::vector<std::string>& arguments) {
    TempFolder folder;
    const std::string files = (folder.path() / "instructions").string();
    std::vector<std::string> command = {"valgrind", "--tool=callgrind", "--quiet", "--instr-atstart=no",
                                        "--collect-atstart=no", "--callgrind-out-file=" + files + ".%p", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        // The run ends with this process, even when a timeout kills it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv(kFilesVariable, files.c_str(), 1);
        // The allocator gives unused pages back as time passes, in whichever allocation finds the time come: a
        // step's count would turn on the clock (a road's differed by thousands of instructions between two runs).
        // Here it keeps them.
        setenv("MALLOC_CONF", "dirty_decay_ms:-1,muzzy_decay_ms:-1", 1);
        std::vector<char*> pointers;
        for (auto& argument : command) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        execvp("valgrind", pointers.data());
        std::perror("valgrind (scripts/setup installs it)");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "the run under callgrind ended by signal %d\n", WTERMSIG(status));
    return 1;
}

bool countingInstructions() { return RUNNING_ON_VALGRIND && std::getenv(kFilesVariable); }

uint64_t instructionsOf(const std::function<void()>& step, const std::string& name) {
    if (!countingInstructions()) {
        ADD_FAILURE() << "instructions are counted only under callgrind started by runUnderCallgrind";
        step();
        return 0;
    }
    // Callgrind numbers its dumps from 1 in each process; each is labelled, so a dump read is the one written.
    static int dumps = 0;
    const std::string label = "step-" + std::to_string(++dumps);
    startInstrumentation();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    step();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    stopInstrumentation();
    const std::filesystem::path file =
        std::string(std::getenv(kFilesVariable)) + "." + std::to_string(getpid()) + "." + std::to_string(dumps);
    const auto totals = totalsOf(file, label);
    std::error_code ignored;
    if (const char* keep = std::getenv("TANDIVO_CALLGRIND_KEEP")) {
        std::filesystem::copy_file(file, std::filesystem::path(keep) / (name + ".callgrind"),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::filesystem::remove(file, ignored);
    if (!totals) ADD_FAILURE() << "no count of instructions in " << file;
    return totals.value_or(0);
}

InstrumentedSpan::InstrumentedSpan() {
    if (!countingInstructions()) return;
    startInstrumentation();
    ++openSpans;
}

InstrumentedSpan::~InstrumentedSpan() {
    if (!countingInstructions()) return;
    --openSpans;
    stopInstrumentation();
}

}  // namespace tandivo::test
