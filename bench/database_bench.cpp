// The realtime database under a conversation's traffic: 10 Devices listen to one conversation's messages (the
// newest 100 by timestamp, as a message list shows them) while one of them writes 10,000 messages, each with a
// server timestamp. Measured with 100 and with 10,000 messages already stored: the cost per write must stay
// flat. Counters: writes/s, events/s (child-added deliveries to the 10 listeners) and s/write.
// The baseline applies the same node operations (the write to the server tree and to the ten client caches)
// with no listeners, rules, queues or delivery; the ratio of the two is the price of everything else.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/server.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

constexpr int kDevices = 10;
constexpr int kWritesPerBatch = 100;
constexpr int kBatches = 100;  // 10,000 writes per run
constexpr int64_t kStartTime = 1765584000000;

nlohmann::json message(int64_t index, bool placeholder) {
    return {{"text", "message " + std::to_string(index)},
            {"sender", "u" + std::to_string(index % kDevices)},
            {"type", "TEXT"},
            {"timestamp", placeholder ? nlohmann::json{{".sv", "timestamp"}} : nlohmann::json(kStartTime - 1000000 + index)}};
}

nlohmann::json storedMessages(int64_t count) {
    nlohmann::json all = nlohmann::json::object();
    for (int64_t i = 0; i < count; ++i) all["m" + std::to_string(1000000 + i)] = message(i, false);
    return all;
}

void setCounters(benchmark::State& state, int64_t writes, int64_t events) {
    state.counters["writes/s"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    // Seconds per write, printed with an SI prefix (u: microseconds).
    state.counters["s/write"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ConversationWrites(benchmark::State& state) {
    const int64_t stored = state.range(0);
    tandivo::test::TestWorld world;
    world.world().shared<DatabaseServer>().setValue("conversations/c1/messages", storedMessages(stored));
    std::vector<Device*> devices;
    int64_t events = 0;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(&world.device("d" + std::to_string(i)));
        Database::of(*devices.back())
            .reference("conversations/c1/messages")
            .orderByChild("timestamp")
            .limitToLast(100)
            .observe(DatabaseEventType::ChildAdded, [&events](const DataSnapshot&, const std::optional<std::string>&) { ++events; });
    }
    world.drain();
    auto messages = Database::of(*devices.front()).reference("conversations/c1/messages");
    int64_t writes = 0;
    events = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWritesPerBatch; ++i) messages.childByAutoId().setValue(message(stored + writes + i, true));
        world.drain();
        writes += kWritesPerBatch;
    }
    if (events != writes * kDevices) state.SkipWithError("every listener must receive every message");
    setCounters(state, writes, events);
}

// The same node operations alone: each write resolved once and put into the server tree and ten caches.
void TreeBaseline(benchmark::State& state) {
    const int64_t stored = state.range(0);
    const NodePtr initial = *Node::fromJson(storedMessages(stored), kStartTime).value;
    const DatabasePath messages = *DatabasePath::parse("conversations/c1/messages").value;
    NodePtr server = nodeWithValueAt(Node::null(), messages, initial);
    std::vector<NodePtr> caches(kDevices, server);
    int64_t writes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWritesPerBatch; ++i) {
            const DatabasePath path = messages.child("m" + std::to_string(2000000 + writes + i));
            const NodePtr value = *Node::fromJson(message(stored + writes + i, true), kStartTime + writes + i).value;
            server = nodeWithValueAt(server, path, value);
            for (auto& cache : caches) cache = nodeWithValueAt(cache, path, value);
        }
        writes += kWritesPerBatch;
    }
    benchmark::DoNotOptimize(server);
    setCounters(state, writes, writes * kDevices);
}

BENCHMARK(ConversationWrites)->Arg(100)->Arg(10'000)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeBaseline)->Arg(100)->Arg(10'000)->Iterations(kBatches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::cloud

BENCHMARK_MAIN();
