// The message table's link analysis of a text crafted against the web-link pattern (20,000 characters of
// addresses with unbalanced parentheses, which make the pattern backtrack) against a plain text of
// the same length with ordinary links. The "ratio" counter is the crafted analysis over the plain one: the
// analysed length and the step budget keep it bounded, so a peer's text cannot hold the main queue.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paired_timing.h"
#include "chat_engine_ui/ChatMessageLinkMatcher.h"
#include "platform/foundation/log.h"

namespace tandivo::chat {
namespace {

constexpr size_t kLength = 20'000;

std::string crafted() {
    std::string text;
    while (text.size() < kLength) text += "http://x.com/(aaaa";
    return text.substr(0, kLength);
}

std::string plain() {
    std::string text;
    for (int n = 0; text.size() < kLength; ++n) text += "see https://example.org/page" + std::to_string(n) + " and more words ";
    return text.substr(0, kLength);
}

double analyse(benchmark::State& state, const std::string& text) {
    const auto start = PairedTiming::Clock::now();
    const ChatMessageComponents components = ChatMessageLinkMatcher::analyze(text);
    benchmark::DoNotOptimize(components);
    const double seconds = PairedTiming::secondsSince(start);
    if (!components.text) state.SkipWithError("no analysis");
    return seconds;
}

void BM_CraftedAgainstPlainLinks(benchmark::State& state) {
    platform::LogCapture quiet;
    const std::string craftedText = crafted();
    const std::string plainText = plain();
    PairedTiming timing;
    for (auto _ : state) timing.add(state, analyse(state, craftedText), analyse(state, plainText));
    timing.report(state, "plain_ms", 1);
}

BENCHMARK(BM_CraftedAgainstPlainLinks)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
