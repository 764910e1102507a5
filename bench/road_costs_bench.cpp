// Every road of the table of member roads (tests/support/roads) walked over a history of 100 and of the
// argument's size (100,000 by hand), each on a scene of its own made untimed: the CPU the walk took at each and
// their ratio, SQLite's steps and the children of database nodes stepped to at each. Run with --instructions, the
// program runs itself again under valgrind's callgrind and adds the instructions each walk executed (counters
// "instructions_100", "instructions" and "instructions_ratio"), which no code path steps around; the timings
// then mean nothing. A road costs what it shows when every ratio stays near 1.
#include <benchmark/benchmark.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "bench/instructions_flag.h"
#include "bench/paired_timing.h"
#include "platform/foundation/log.h"
#include "tests/support/instruction_count.h"
#include "tests/support/road_cost.h"
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {
namespace {

constexpr int kBaseline = 100;

struct Walked {
    RoadCost cost;
    double cpuSeconds = 0;
};

Walked walkOnce(const MemberRoad& road, int history) {
    auto scene = road.make(history);
    Walked walked;
    walked.cost = costOf([&] {
        const double start = PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        scene->walk();
        walked.cpuSeconds = PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    });
    return walked;
}

double ratio(double step, double baseline) { return baseline > 0 ? step / baseline : 0; }

void WalkRoad(benchmark::State& state, const MemberRoad* road) {
    platform::LogCapture quiet;
    const int history = int(state.range(0));
    // One walk first, not measured: what the process does once is charged to neither size.
    walkOnce(*road, kBaseline);
    PairedTiming timing;
    Walked baseline;
    Walked step;
    for (auto _ : state) {
        quiet.clear();
        baseline = walkOnce(*road, kBaseline);
        step = walkOnce(*road, history);
        timing.add(state, step.cpuSeconds, baseline.cpuSeconds);
    }
    timing.report(state, "cpu_ms_100", 1);
    const auto counter = [&](const std::string& name, uint64_t atBaseline, uint64_t atHistory) {
        state.counters[name + "_100"] = double(atBaseline);
        state.counters[name] = double(atHistory);
        state.counters[name + "_ratio"] = ratio(double(atHistory), double(atBaseline));
    };
    counter("store_steps", baseline.cost.storeSteps, step.cost.storeSteps);
    counter("children", baseline.cost.childrenStepped, step.cost.childrenStepped);
    if (baseline.cost.instructions && step.cost.instructions) {
        counter("instructions", *baseline.cost.instructions, *step.cost.instructions);
    }
}

std::string benchName(const std::string& road) {
    std::string name = "WalkRoad/";
    for (char c : road) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace
}  // namespace tandivo::test

int main(int argc, char** argv) {
    tandivo::BenchArguments taken = tandivo::takeInstructionsFlag(argc, argv);
    if (taken.exitStatus) return *taken.exitStatus;
    std::vector<char*>& arguments = taken.arguments;
    int count = int(arguments.size());
    for (const auto& road : tandivo::test::memberRoads()) {
        benchmark::RegisterBenchmark(tandivo::test::benchName(road.name).c_str(), tandivo::test::WalkRoad, &road)
            ->Arg(1'000)
            ->Arg(100'000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
