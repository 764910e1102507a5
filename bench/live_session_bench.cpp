// The live session screen on one phone with 16 participants against 2, in one run. LayoutPass: one layout
// pass of the screen (tiles, list, own controls) with everybody already shown; the counter "ratio" is the
// 16-participant pass over the 2-participant one (goal: within 4x, the list and six tiles against two).
// SecondOfFrames: one second of World time with the frames reaching the tiles, per frame shown in a tile;
// "ratio" is 16 over 2 (goal: within 1.5x: a participant without a tile costs the phone nothing).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_members.h"
#include "bench/set_up_step.h"
#include "bench/paired_timing.h"
#include "live_video/MyLiveStreamingInterface.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/video_view.h"
#include "platform/ui/window.h"
#include "platform/video/video_hub.h"
#include "tests/support/video/video_peer.h"

namespace tandivo {
namespace {

using platform::ui::ViewController;

// Ana's phone showing a live session that participants others publish into.
class Room : public bench::Members {
public:
    explicit Room(int participants) {
        ana_ = start("A", "ana@example.com");
        auto& hub = world().world().shared<platform::video::VideoHub>();
        const std::string session = hub.createSessionId();
        for (int i = 0; i < participants; ++i) {
            peers_.push_back(std::make_unique<test::VideoPeer>(world(), "p" + std::to_string(i)));
            const std::string uid = peers_.back()->userId();
            tandivo::bench::setUpStep(server().setValue(bench::kRoot + "users/" + uid + "/public",
                              {{"details", {{"userId", uid}, {"firstname", "Peer"}, {"lastname", std::to_string(i)}}}}));
            peers_.back()->join(session, platform::media::Image(64, 48, platform::media::Rgba{0x30, 0xA0, 0x50, 0xFF}));
        }
        const std::string token = hub.issueToken(session, ana_.uid);
        ana_.device->runAsMain([&] {
            screen = ViewController::create<MyLiveStreamingViewController>(session, token, "c1");
            auto navigation = ViewController::create<platform::ui::NavigationController>(screen);
            ana_.device->shared<platform::ui::Application>().mainWindow()->setRootViewController(navigation);
        });
        world().advance(1000);
        clearLog();
    }

    double layoutPass() {
        const auto start = PairedTiming::Clock::now();
        ana_.device->runAsMain([&] { screen->refresh(); });
        world().drain();
        return PairedTiming::secondsSince(start);
    }
    // Seconds per frame shown in a tile over one second of World time.
    double secondOfFrames() {
        const int64_t before = shownFrames();
        const auto start = PairedTiming::Clock::now();
        world().advance(1000);
        const double seconds = PairedTiming::secondsSince(start);
        const int64_t shown = shownFrames() - before;
        return shown > 0 ? seconds / static_cast<double>(shown) : seconds;
    }
    // The sum of the frame numbers the tiles show: it grows by one per frame a tile shows.
    int64_t shownFrames() {
        int64_t sum = 0;
        ana_.device->runAsMain([&] {
            for (const LiveTile& tile : screen->interface()->tiles(screen->currentVisualizationType())) {
                if (tile.stream->subviews().empty()) continue;
                auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(tile.stream->subviews().front());
                if (video && video->shownFrame()) sum += video->shownFrame()->number;
            }
        });
        return sum;
    }

    std::shared_ptr<MyLiveStreamingViewController> screen;

private:
    std::vector<std::unique_ptr<test::VideoPeer>> peers_;
};

// 16 participants against 2, the same step on each in every iteration.
void SixteenAgainstTwo(benchmark::State& state, double (Room::*step)(), const char* baselineCounter) {
    Room many(16);
    Room two(2);
    PairedTiming timing;
    for (auto _ : state) timing.add(state, (many.*step)(), (two.*step)());
    timing.report(state, baselineCounter, 1);
}

BENCHMARK_CAPTURE(SixteenAgainstTwo, LayoutPass, &Room::layoutPass, "two_ms")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(SixteenAgainstTwo, SecondOfFrames, &Room::secondOfFrames, "two_ms_per_frame")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
