// The realtime database under a conversation's traffic: 10 Devices listen to one conversation's messages (the
// newest 100 by timestamp, as a message list shows them) while one of them writes 10,000 messages, each with a
// server timestamp. Measured with 100 and with 10,000 messages already stored: the cost per write must stay
// flat. Counters: us/write, bare_us/write (CPU) and their ratio.
// Each batch is paired with the ideal road done inline: the same node operations (the write to the server tree
// and to the ten client caches), each cache keeping its window of 100 and handing every message to its listener,
// with no rules, queues, messages or pending writes; the ratio of the two is the price of everything else.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "bench/set_up_step.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/server.h"
#include "bench/paired_timing.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

constexpr int kDevices = 10;
constexpr int kWritesPerBatch = 100;
constexpr int kBatches = 100;  // 10,000 writes per run
constexpr int64_t kStartTime = 1765584000000;
constexpr size_t kWindow = 100;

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

// The ideal road for the same traffic, done inline: each write, under the same key, resolved once and put into
// the server tree and into ten caches, each cache keeping its newest 100 by timestamp (an ordered set the new
// message enters and the oldest leaves) and handing the message to its listener.
class BareTrees {
public:
    explicit BareTrees(int64_t stored)
        : stored_(stored), messages_(*DatabasePath::parse("conversations/c1/messages").value),
          server_(nodeWithValueAt(Node::null(), messages_, *Node::fromJson(storedMessages(stored), kStartTime).value)),
          devices_(kDevices, Device{server_, {}}) {
        for (auto& device : devices_) {
            for (int64_t i = std::max<int64_t>(0, stored - int64_t(kWindow)); i < stored; ++i) {
                device.window.emplace(kStartTime - 1000000 + i, "m" + std::to_string(1000000 + i));
            }
        }
    }

    void write(const std::string& key, int64_t index, const std::function<void(const NodePtr&)>& listener) {
        const DatabasePath path = messages_.child(key);
        const NodePtr value = *Node::fromJson(message(stored_ + index, true), kStartTime + index).value;
        const int64_t timestamp = value->child("timestamp")->integerValue();
        server_ = nodeWithValueAt(server_, path, value);
        for (auto& device : devices_) {
            device.cache = nodeWithValueAt(device.cache, path, value);
            device.window.emplace(timestamp, key);
            if (device.window.size() > kWindow) device.window.erase(device.window.begin());
            listener(value);
        }
    }

private:
    struct Device {
        NodePtr cache;
        std::set<std::pair<int64_t, std::string>> window;
    };
    int64_t stored_;
    DatabasePath messages_;
    NodePtr server_;
    std::vector<Device> devices_;
};

// The CPU the process spent so far: on a busy machine a wall clock would count other programs' turns too.
double cpuSeconds() { return tandivo::PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Each batch of writes through the World is paired with the same batch on the ideal road, so that the ratio
// (counter "ratio") holds whatever the machine's speed does during the run.
void ConversationWrites(benchmark::State& state) {
    const int64_t stored = state.range(0);
    tandivo::test::TestWorld world;
    tandivo::bench::setUpStep(world.world().shared<DatabaseServer>().setValue("conversations/c1/messages", storedMessages(stored)));
    std::vector<Device*> devices;
    int64_t events = 0;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(&world.device("d" + std::to_string(i)));
        Database::of(*devices.back())
            .reference("conversations/c1/messages")
            .orderByChild("timestamp")
            .limitToLast(kWindow)
            .observe(DatabaseEventType::ChildAdded, [&events](const DataSnapshot&, const std::optional<std::string>&) { ++events; });
    }
    world.drain();
    auto messages = Database::of(*devices.front()).reference("conversations/c1/messages");
    BareTrees bare(stored);
    int64_t bareEvents = 0;
    const std::function<void(const NodePtr&)> bareListener = [&bareEvents](const NodePtr&) { ++bareEvents; };
    tandivo::PairedTiming timing;
    double writeSeconds = 0;
    double bareSeconds = 0;
    int64_t writes = 0;
    events = 0;
    std::vector<std::string> keys(kWritesPerBatch);
    for (auto _ : state) {
        // Both sides write under the same push keys, so their node operations are the same.
        for (auto& key : keys) key = *messages.childByAutoId().key();
        const double started = cpuSeconds();
        for (int i = 0; i < kWritesPerBatch; ++i) messages.child(keys[i]).setValue(message(stored + writes + i, true));
        world.drain();
        const double written = cpuSeconds() - started;
        const double bareStarted = cpuSeconds();
        for (int i = 0; i < kWritesPerBatch; ++i) bare.write(keys[i], writes + i, bareListener);
        const double bareWritten = cpuSeconds() - bareStarted;
        timing.add(state, written, bareWritten);
        writeSeconds += written;
        bareSeconds += bareWritten;
        writes += kWritesPerBatch;
    }
    if (events != writes * kDevices || bareEvents != events) state.SkipWithError("every listener must receive every message");
    timing.report(state, "bare_ms", kWritesPerBatch);
    state.counters["us/write"] = benchmark::Counter(writeSeconds * 1e6 / static_cast<double>(writes));
    state.counters["bare_us/write"] = benchmark::Counter(bareSeconds * 1e6 / static_cast<double>(writes));
}

BENCHMARK(ConversationWrites)->Arg(100)->Arg(10'000)->Iterations(kBatches)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::cloud

BENCHMARK_MAIN();
