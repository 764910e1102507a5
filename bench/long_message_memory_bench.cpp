// The memory a screen of the alternative conversation takes with one long message: the screen opened on a
// conversation whose one message has the given size in bytes, the largest text size set over it, then the
// screen drawn with the record of what was drawn that the walk's checks read. "peak_MiB" is the most heap
// in use meanwhile (everything the process holds, the World's cloud and stores included); "ratio" divides
// it by the same for a message of one short line, on the same phone in the same iteration. Goal: a few
// times at 65,536 bytes, however many lines the message wraps into.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "alt_conversation/MyConversationViewController.h"
#include "bench/set_up_step.h"
#include "bench/bench_members.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/drawn_scene.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_size_setting.h"
#include "platform/ui/window.h"

namespace {

// The heap in use, counted at every allocation through the global operators below, and its highest mark.
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void noteAllocated(size_t bytes) {
    const size_t now = liveBytes.fetch_add(bytes) + bytes;
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Every plain form of the operators is replaced, single and array, throwing and not: a form left out would
// come from the runtime (a sanitizer brings its own), which frees what ours took or takes what ours frees.
// The aligned forms are left whole to the runtime on both sides, uncounted.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) noteAllocated(malloc_usable_size(block));
    return block;
}

void* operator new(size_t size) {
    void* block = operator new(size, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept {
    if (!block) return;
    liveBytes.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace tandivo {
namespace {

using bench::Members;
using platform::ui::TextSizeCategory;
using platform::ui::TextSizeSetting;
using platform::ui::ViewController;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kShortText = "Ciao! Domani sei al congresso?";

// The walk's long message: its short line said again up to the size in bytes.
std::string textOf(size_t bytes) {
    std::string text;
    while (text.size() + 1 + std::string(kShortText).size() <= bytes) text += std::string(kShortText) + " ";
    return text.empty() ? kShortText : text;
}

// Ana's phone with two one-to-one conversations of bob, each holding one message of his: "short" a line,
// "long" the text given.
class TwoConversations : public Members {
public:
    explicit TwoConversations(const std::string& longText) {
        ana_ = start("A", "ana@example.com");
        bob_ = start("B", "bob@example.com");
        if (!ok()) return;
        platform::DeviceScope scope(*ana_.device);
        for (const auto& [chat, text] : {std::pair<std::string, std::string>{"short", kShortText}, {"long", longText}}) {
            const nlohmann::json info = {
                {"details", {{"conversationId", chat}, {"conversation_type", "1_V_1"}}},
                {"users", {{ana_.uid, {{"userId", ana_.uid}, {"status", "ACTIVE"}}},
                           {bob_.uid, {{"userId", bob_.uid}, {"status", "ACTIVE"}}}}}};
            tandivo::bench::setUpStep(server().setValue(bench::kRoot + "conversations/" + chat + "/info", info));
            storeConversation(chat, "1_V_1", info);
            storeMessageRows(chat, ana_.uid, {bob_.uid}, 1, "READ", "m", bench::kHistoryStart, text);
        }
        world().drain();
        clearLog();
    }

    // The highest heap in use, in MiB, while the screen opens on the conversation, the largest text size is
    // set and the screen is drawn as the walk draws it; the screen is gone and the size back afterwards.
    double peakMiB(const std::string& chat) {
        auto& device = *ana_.device;
        auto& application = device.shared<platform::ui::Application>();
        peakBytes.store(liveBytes.load());
        device.runAsMain([&] {
            auto screen = ViewController::create<MyConversationViewController>(chat);
            application.mainWindow()->setRootViewController(
                ViewController::create<platform::ui::NavigationController>(screen));
        });
        world().drain();
        device.runAsMain(
            [&] { device.shared<TextSizeSetting>().setCategory(TextSizeCategory::AccessibilityExtraExtraExtraLarge); });
        world().drain();
        device.runAsMain([&] {
            platform::ui::DrawnScene drawn;
            benchmark::DoNotOptimize(platform::ui::Snapshot::renderScreen(application, &drawn));
        });
        const double peak = static_cast<double>(peakBytes.load()) / kMiB;
        device.runAsMain([&] {
            application.mainWindow()->setRootViewController(nullptr);
            device.shared<TextSizeSetting>().setCategory(TextSizeCategory::Large);
        });
        world().drain();
        clearLog();
        return peak;
    }
};

void ScreenWithOneMessage(benchmark::State& state) {
    TwoConversations phone(textOf(static_cast<size_t>(state.range(0))));
    if (!phone.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    // The first drawing leaves its canvas for the next ones: both sides measure with it in place.
    phone.peakMiB("short");
    double shortPeak = 0;
    double longPeak = 0;
    for (auto _ : state) {
        shortPeak = std::max(shortPeak, phone.peakMiB("short"));
        longPeak = std::max(longPeak, phone.peakMiB("long"));
    }
    state.counters["peak_MiB"] = longPeak;
    state.counters["short_peak_MiB"] = shortPeak;
    state.counters["ratio"] = shortPeak > 0 ? longPeak / shortPeak : 0;
}

BENCHMARK(ScreenWithOneMessage)->Arg(4'096)->Arg(65'536)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
