// The first answer of a window: a Device listens to the newest 100 messages of a conversation, ordered by an
// indexed child, and waits for them. Measured in one run on a conversation of 100 messages and on one of 100,000:
// the server walks its index from the end, so the answer should cost about the window, not the location (goal:
// the large one within 2x of the small one). Counters: microseconds per answer on each, and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

constexpr size_t kWindow = 100;

nlohmann::json messages(int count) {
    nlohmann::json all = nlohmann::json::object();
    for (int i = 0; i < count; ++i) {
        all["m" + std::to_string(1'000'000 + i)] = {{"text", "message " + std::to_string(i)},
                                                     {"details", {{"timestamp_creation", 1'765'584'000'000 + i}}}};
    }
    return all;
}

// Listens to the newest window of path, waits for its first answer and stops listening; answers the seconds taken.
double firstAnswer(tandivo::test::TestWorld& world, Device& device, const std::string& path) {
    auto query = Database::of(device).reference(path).orderByChild("details/timestamp_creation").limitToLast(kWindow);
    size_t shown = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto handle = query.observe(DatabaseEventType::Value, [&shown](const DataSnapshot& s, const auto&) { shown = s.childrenCount(); });
    world.drain();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    query.removeObserver(handle);
    world.drain();
    if (shown != kWindow) std::abort();
    return took.count();
}

void FirstWindowAnswer(benchmark::State& state) {
    tandivo::test::TestWorld world;
    auto& server = world.world().shared<DatabaseServer>();
    const nlohmann::json rules = {
        {"rules",
         {{".read", true}, {".write", true}, {"conversations", {{"$cid", {{"messages", {{".indexOn", {"details/timestamp_creation"}}}}}}}}}}};
    if (server.setRules(rules) || server.setValue("conversations/small/messages", messages(100)) ||
        server.setValue("conversations/large/messages", messages(100'000))) {
        state.SkipWithError("cannot set up the conversations");
        return;
    }
    double small = 0;
    double large = 0;
    int64_t answers = 0;
    for (auto _ : state) {
        // A new Device each time: nothing of the window is in its cache yet.
        Device& device = world.device("d" + std::to_string(answers));
        Database::of(device).reference("warm").observeSingle(DatabaseEventType::Value, [](const DataSnapshot&, const auto&) {});
        world.drain();  // connected before the clock starts
        small += firstAnswer(world, device, "conversations/small/messages");
        large += firstAnswer(world, device, "conversations/large/messages");
        world.dropDevice("d" + std::to_string(answers));
        ++answers;
    }
    state.counters["us/answer 100"] = small / static_cast<double>(answers) * 1e6;
    state.counters["us/answer 100k"] = large / static_cast<double>(answers) * 1e6;
    state.counters["ratio"] = large / small;
}

BENCHMARK(FirstWindowAnswer)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::cloud

BENCHMARK_MAIN();
