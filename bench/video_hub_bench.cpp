// A live session where every participant publishes its camera and subscribes to all the others, over
// one second of World time: 2 participants (30 frames delivered) against 16 (3,600), each reported per
// delivered frame as "per_frame", so one run compares them (goal: 16 within 1.5x of 2). MinuteOfFrames
// plays a minute of 16 participants and reports how far the resident memory grew between its first
// and its last ten seconds (goal: flat, nothing queued or kept per frame).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/video/video_hub.h"
#include "tests/support/test_world.h"
#include "tests/support/video/video_peer.h"

namespace tandivo {
namespace {

using test::TestWorld;
using test::VideoPeer;

// Everyone joined and subscribed to everyone else.
struct Room {
    explicit Room(int participants) {
        const std::string session = hub().createSessionId();
        for (int i = 0; i < participants; ++i) {
            peers.push_back(std::make_unique<VideoPeer>(world, "p" + std::to_string(i)));
            peers.back()->join(session);
        }
        for (auto& peer : peers) peer->subscribeAll();
    }
    platform::video::VideoHub& hub() { return world.world().shared<platform::video::VideoHub>(); }

    TestWorld world{{{"auth.pbkdf2Iterations", "2"}}};
    std::vector<std::unique_ptr<VideoPeer>> peers;
};

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void OneSecondOfFrames(benchmark::State& state) {
    platform::LogCapture quiet;
    Room room(static_cast<int>(state.range(0)));
    room.world.advance(1000);  // patterns drawn once per side, queues warmed
    uint64_t delivered = 0;
    for (auto _ : state) {
        const uint64_t before = room.hub().framesDelivered();
        room.world.advance(1000);
        delivered += room.hub().framesDelivered() - before;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kAvgIterations);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MinuteOfFrames(benchmark::State& state) {
    platform::LogCapture quiet;
    for (auto _ : state) {
        Room room(16);
        room.world.advance(10'000);
        const long early = residentKiB();
        room.world.advance(50'000);
        const long late = residentKiB();
        state.counters["rss_growth_KiB"] = static_cast<double>(late - early);
        state.counters["frames"] = static_cast<double>(room.hub().framesDelivered());
    }
}

BENCHMARK(OneSecondOfFrames)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(MinuteOfFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
