#pragma once
// A benchmark that times a step and its baseline in every iteration on the same machine state: the step's
// time is the iteration's time, and the run reports the baseline's mean in milliseconds and the ratio of the
// two sums (counter "ratio" = step time over baseline time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace tandivo {

class PairedTiming {
public:
    using Clock = std::chrono::steady_clock;

    static double secondsSince(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The CPU seconds spent so far by this thread (CLOCK_THREAD_CPUTIME_ID) or the process
    // (CLOCK_PROCESS_CPUTIME_ID), the kernel's work for it included.
    static double cpuSeconds(clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    void add(benchmark::State& state, double stepSeconds, double baselineSeconds) {
        step_ += stepSeconds;
        baseline_ += baselineSeconds;
        state.SetIterationTime(stepSeconds);
    }

    // baselineCounter names the baseline's mean ("bare_ms"); itemsPerIteration are the rows one step handles.
    void report(benchmark::State& state, const std::string& baselineCounter, int64_t itemsPerIteration) const {
        state.counters[baselineCounter] = benchmark::Counter(baseline_ * 1000 / double(state.iterations()));
        state.counters["ratio"] = benchmark::Counter(baseline_ > 0 ? step_ / baseline_ : 0);
        state.SetItemsProcessed(state.iterations() * itemsPerIteration);
    }

private:
    double step_ = 0;
    double baseline_ = 0;
};

}  // namespace tandivo
