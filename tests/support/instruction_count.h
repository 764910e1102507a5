#pragma once
// The instructions a step executes, counted by valgrind's callgrind: every instruction of every thread of the
// process while the step runs, whichever code runs it, with or without a counter of its own. A test program that
// reads them runs under callgrind with instrumentation off (runUnderCallgrind from its main), so that only the
// steps measured pay for it; callgrind writes each step's count into a file of its own, read back here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tandivo::test {

// For a test program's main: unless the process runs under valgrind already (or only lists its tests), runs the
// program again with the same arguments under callgrind, instrumentation and collection off from the start, its
// files in a temporary folder, and answers the status to exit with; answers -1 in the run under callgrind, which
// goes on with the tests. A program under callgrind started otherwise finds no folder and fails every count.
int runUnderCallgrind(int argc, char** argv);

// Runs program with arguments under callgrind as runUnderCallgrind runs a test program (for a run outside
// callgrind that needs some counts of its own program) and answers its exit status, 1 when it ended otherwise.
int runUnderCallgrind(const std::string& program, const std::vector<std::string>& arguments);

// Whether this process runs under callgrind's counting started by runUnderCallgrind.
bool countingInstructions();

// The instructions executed, by every thread, while step runs, the allocator's own left out (what it does for the
// same allocations turns on what the process allocated before); fails the test (and answers 0) when the process
// does not run under callgrind or its count cannot be read back. With TANDIVO_CALLGRIND_KEEP naming a folder,
// callgrind's file of the step is kept there as "<name>.callgrind", for callgrind_annotate to show where the
// instructions went.
uint64_t instructionsOf(const std::function<void()>& step, const std::string& name = "step");

// While alive, callgrind's instrumentation stays on from one counted step to the next instead of being turned on
// and off around each: every switch throws away all the code valgrind has translated, so the work after it (the
// set-up of the next scene to walk) is translated again. Only the steps are counted either way. Does nothing
// while not counting; spans nest.
class InstrumentedSpan {
public:
    InstrumentedSpan();
    ~InstrumentedSpan();
    InstrumentedSpan(const InstrumentedSpan&) = delete;
    InstrumentedSpan& operator=(const InstrumentedSpan&) = delete;
};

}  // namespace tandivo::test
