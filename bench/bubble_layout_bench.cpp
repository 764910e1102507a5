// Bubble layouts against the bare metric: a page of 50 text bubbles of 100, 2,000 and 20,000 characters
// laid out by TGTextMessageCellLayout, and the same texts laid out by the rich-text layout alone in the
// same width. The counter "ratio" (bubbles / bare) should stay flat as the texts grow: the bubble adds
// a fixed amount of work per message, never a pass that grows with the text.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "alt_conversation/TGTextMessageCellLayout.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/rich_text_layout.h"
#include "tests/support/test_world.h"

namespace {

using namespace tandivo;

constexpr int kPage = 50;
constexpr double kWidth = 375;

std::string textOf(size_t length) {
    std::string text;
    while (text.size() < length) text += "conversation bubbles wrap their words ";
    text.resize(length);
    return text;
}

void BubblePages(benchmark::State& state) {
    platform::LogCapture quiet;
    test::TestWorld world;
    platform::Device& phone = world.device("phone");
    platform::DeviceScope scope(phone);
    phone.credentials().set({"me", "token"});

    const std::string text = textOf(static_cast<size_t>(state.range(0)));
    std::vector<MyTD_Message> messages(kPage);
    for (int i = 0; i < kPage; ++i) {
        messages[i].details.messageId = "m" + std::to_string(i);
        messages[i].details.senderId = i % 2 ? "me" : "other";
        messages[i].details.conversation_type = "GROUP";
        messages[i].details.sender_fullname = "Member " + std::to_string(i);
        messages[i].details.text = text;
        messages[i].status = "SENT";
    }
    const std::weak_ptr<MyConversationCellActions> noScreen;

    auto bubbles = [&] {
        for (const MyTD_Message& message : messages) {
            TGTextMessageCellLayout layout(message, kWidth, noScreen);
            benchmark::DoNotOptimize(layout.height());
        }
    };
    auto bare = [&] {
        platform::ui::StyledText styled(text);
        styled.setFont(platform::ui::Font::system(17), {0, styled.length()});
        const platform::ui::TextContainer container({257, platform::ui::TextContainer::kUnbounded});
        for (int i = 0; i < kPage; ++i) {
            auto layout = platform::ui::RichTextLayout::make(container, styled);
            benchmark::DoNotOptimize(layout);
        }
    };

    double bubbleSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bubbles();
        auto middle = std::chrono::steady_clock::now();
        bare();
        auto end = std::chrono::steady_clock::now();
        bubbleSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = bareSeconds > 0 ? bubbleSeconds / bareSeconds : 0;
    state.counters["bubble_page_ms"] = 1000 * bubbleSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BubblePages)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
