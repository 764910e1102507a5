// The chat base's list taking a page of layouts: 25 layouts inserted at an index set spread over the list,
// into a list of 100,000 items and into one of 100, through the chat base (its layout list and the
// inverted collection view with its heights). Both run in every iteration, so the ratio (counter "ratio"
// = large-list time over small-list time) is measured in one run on the same machine state. An insertion
// that reloaded or re-measured the whole list would show a ratio near 1,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/chat_collection_controller.h"
#include "platform/ui/chat_item_cell.h"
#include "platform/ui/view_controller.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

using namespace platform::ui;
using Clock = std::chrono::steady_clock;

constexpr int kLarge = 100'000;
constexpr int kSmall = 100;
constexpr int kPage = 25;

// A layout of a fixed height, computed at once.
class FixedLayout : public ChatCellLayout {
public:
    explicit FixedLayout(double height) : height_(height) { calculateLayout(); }
    std::string reuseIdentifier() const override { return "FixedCell"; }
    void calculateLayout() override { setHeight(height_); }

private:
    double height_;
};

std::vector<std::shared_ptr<ChatCellLayout>> page(int count, int first) {
    std::vector<std::shared_ptr<ChatCellLayout>> layouts;
    for (int i = 0; i < count; ++i) layouts.push_back(std::make_shared<FixedLayout>(30 + (first + i) % 60));
    return layouts;
}

// A chat base whose list holds count items, its views built.
std::shared_ptr<ChatCollectionController> listOf(int count) {
    auto screen = ViewController::create<ChatCollectionController>();
    screen->buildChatViews();
    screen->collectionView()->registerCell<ChatItemCell>("FixedCell");
    IndexSet all;
    for (int i = 0; i < count; ++i) all.insert(i);
    screen->insertLayouts(page(count, 0), all, false);
    return screen;
}

// Where a page of kPage lands in a list that will hold total items: spread evenly.
IndexSet spread(size_t total) {
    IndexSet indexes;
    for (int i = 0; i < kPage; ++i) indexes.insert(static_cast<int>(static_cast<size_t>(i) * total / kPage));
    return indexes;
}

double insertPage(ChatCollectionController& screen, int iteration) {
    auto layouts = page(kPage, iteration);
    const IndexSet indexes = spread(screen.layouts().size() + kPage);
    const auto start = Clock::now();
    const bool inserted = screen.insertLayouts(std::move(layouts), indexes, false);
    const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(inserted);
    return elapsed;
}

void BM_InsertAPageIntoALargeAndASmallList(benchmark::State& state) {
    test::TestWorld world;
    platform::Device& device = world.device("bench");
    device.runAsMain([&] {
        auto large = listOf(kLarge);
        double largeSeconds = 0;
        double smallSeconds = 0;
        int iteration = 0;
        for (auto _ : state) {
            largeSeconds += insertPage(*large, iteration);
            // A fresh small list each time, so it stays at 100 items (the large one grows by 0.025 % a time).
            state.PauseTiming();
            auto small = listOf(kSmall);
            state.ResumeTiming();
            smallSeconds += insertPage(*small, iteration);
            ++iteration;
        }
        state.counters["large_us"] = benchmark::Counter(largeSeconds * 1e6 / iteration);
        state.counters["small_us"] = benchmark::Counter(smallSeconds * 1e6 / iteration);
        state.counters["ratio"] = benchmark::Counter(largeSeconds / smallSeconds);
    });
}
BENCHMARK(BM_InsertAPageIntoALargeAndASmallList)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
