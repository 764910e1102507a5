#pragma once
// The "--instructions" flag of a benchmark program: given it, the program runs itself again under valgrind's
// callgrind without the flag (tests/support/instruction_count.h), where the benchmark counts what it measures
// in instructions, which the shared machine's load does not move.
#include <cstring>
#include <optional>
#include <vector>

#include "tests/support/instruction_count.h"

namespace tandivo {

struct BenchArguments {
    std::vector<char*> arguments;  // argv without the flag
    std::optional<int> exitStatus;  // set when the run under callgrind has run: the status to exit with
};

inline BenchArguments takeInstructionsFlag(int argc, char** argv) {
    BenchArguments taken;
    bool instructions = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--instructions") == 0) {
            instructions = true;
        } else {
            taken.arguments.push_back(argv[i]);
        }
    }
    if (instructions) {
        if (const int status = test::runUnderCallgrind(int(taken.arguments.size()), taken.arguments.data()); status >= 0) {
            taken.exitStatus = status;
        }
    }
    return taken;
}

}  // namespace tandivo
