// The alternative conversation screen over a long history. Opening: the screen pushed, its first page
// read, measured and inserted, with 100 and 100,000 messages stored; in the same iteration the same page
// is read and laid out bare (the store query and the bubble layouts alone). The counter "ratio" (screen
// over bare) stays flat when opening never reads the whole history. Arrival: one new stored message and
// its event reach a screen that shows 50 or 5,000 messages; the bare step lays the same message out alone.
// The ratio stays flat when an arriving message does not walk the list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "alt_conversation/MyConversationViewController.h"
#include "bench/set_up_step.h"
#include "alt_conversation/TGTextMessageCellLayout.h"
#include "bench/bench_members.h"
#include "bench/paired_timing.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace tandivo {
namespace {

using bench::kHistoryStart;
using bench::Members;
using platform::ui::ViewController;

constexpr const char* kChat = "c1";
constexpr double kCellWidth = 375;

// Ana's phone with the one-to-one conversation c1 holding `history` messages of bob, all read.
class History : public Members {
public:
    explicit History(int history) {
        ana_ = start("A", "ana@example.com");
        bob_ = start("B", "bob@example.com");
        if (!ok()) return;
        const nlohmann::json info = {
            {"details", {{"conversationId", kChat}, {"conversation_type", "1_V_1"}}},
            {"users", {{ana_.uid, {{"userId", ana_.uid}, {"status", "ACTIVE"}}},
                       {bob_.uid, {{"userId", bob_.uid}, {"status", "ACTIVE"}}}}}};
        tandivo::bench::setUpStep(server().setValue(bench::kRoot + "conversations/" + kChat + "/info", info));
        platform::DeviceScope scope(*ana_.device);
        storeConversation(kChat, "1_V_1", info);
        storeRows(kChat, ana_.uid, bob_.uid, history, "READ");
        world().drain();
        clearLog();
    }

    // The screen pushed on a fresh navigation stack of ana's phone, settled.
    std::shared_ptr<MyConversationViewController> open() {
        std::shared_ptr<MyConversationViewController> screen;
        ana_.device->runAsMain([&] {
            screen = ViewController::create<MyConversationViewController>(kChat);
            auto navigation = ViewController::create<platform::ui::NavigationController>(screen);
            ana_.device->shared<platform::ui::Application>().mainWindow()->setRootViewController(navigation);
        });
        world().drain();
        return screen;
    }

    // The newest page read and laid out bare: what opening has to do at the least.
    size_t layOutBare(int64_t newest) {
        platform::DeviceScope scope(*ana_.device);
        const auto page = MyTandivo::dbManager().messagesDBManager()->getPreviousMessagesForConversation(
            kChat, newest, MyConversationViewController::kNextPageSize);
        std::vector<std::shared_ptr<TGTextMessageCellLayout>> layouts;
        for (const auto& message : page) layouts.push_back(std::make_shared<TGTextMessageCellLayout>(message, kCellWidth, std::weak_ptr<MyConversationCellActions>()));
        return layouts.size();
    }
};

void OpenConversation(benchmark::State& state) {
    const int history = static_cast<int>(state.range(0));
    History members(history);
    if (!members.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        const auto opening = PairedTiming::Clock::now();
        const auto screen = members.open();
        const double opened = PairedTiming::secondsSince(opening);
        const auto bareStart = PairedTiming::Clock::now();
        const size_t bare = members.layOutBare(kHistoryStart + history);
        const double bareSeconds = PairedTiming::secondsSince(bareStart);
        size_t shown = 0;
        members.ana_.device->runAsMain([&] { shown = screen->getAllMessagesShown().size(); });
        if (shown != bare || shown != 50) {
            state.SkipWithError("the first page is not the newest 50 messages");
            return;
        }
        timing.add(state, opened, bareSeconds);
        members.clearLog();
    }
    timing.report(state, "bare_ms", 50);
}

BENCHMARK(OpenConversation)->Arg(100)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void MessageArrives(benchmark::State& state) {
    const int shownTarget = static_cast<int>(state.range(0));
    History members(shownTarget + 100);
    if (!members.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    const auto screen = members.open();
    auto& device = *members.ana_.device;
    size_t shown = 0;
    const auto count = [&] {
        device.runAsMain([&] { shown = screen->getAllMessagesShown().size(); });
        return shown;
    };
    while (count() < static_cast<size_t>(shownTarget)) {
        device.runAsMain([&] { screen->fetchPreviousMessages(); });
        members.world().drain();
    }
    PairedTiming timing;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const std::string tag = "n" + std::to_string(n) + "-";
        const int64_t at = kHistoryStart + shownTarget + 100 + n;
        {
            platform::DeviceScope scope(device);
            Members::storeRows(kChat, members.ana_.uid, members.bob_.uid, 1, "READ", tag, at);
        }
        const auto arriving = PairedTiming::Clock::now();
        device.runAsMain([&] {
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat},
                                           {MyTD_EVENT_USERINFO_MESSAGE_ID, std::string(kChat) + "-" + tag + "0"}});
        });
        members.world().drain();
        const double arrived = PairedTiming::secondsSince(arriving);
        const auto bareStart = PairedTiming::Clock::now();
        {
            platform::DeviceScope scope(device);
            const auto message = MyTandivo::dbManager().messagesDBManager()->getMessageById(std::string(kChat) + "-" + tag + "0");
            benchmark::DoNotOptimize(
                std::make_shared<TGTextMessageCellLayout>(*message, kCellWidth, std::weak_ptr<MyConversationCellActions>()));
        }
        const double bareSeconds = PairedTiming::secondsSince(bareStart);
        const size_t before = shown;
        if (count() != before + 1) {
            state.SkipWithError("the arriving message is not listed once");
            return;
        }
        timing.add(state, arrived, bareSeconds);
        members.clearLog();
    }
    timing.report(state, "bare_ms", 1);
}

BENCHMARK(MessageArrives)->Arg(50)->Arg(5'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
