// The price of rules that follow the data: after each commit the server checks again the listens whose read
// condition read what the commit changed. Ten members listen to their group's messages, readable while their
// member entry says "ACTIVE"; each commit rewrites that group's member list, so all ten are checked again.
// Measured in one run with 10,000 listens in all (the same ten members also listen to 999 other groups) and
// with the ten alone: a commit must cost the same whatever the listens that do not depend on it (goal: within
// 2x). Counters: s/commit of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "bench/set_up_step.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

constexpr int kMembers = 10;
constexpr int kCrowdedGroups = 1000;  // 10 members x 1,000 groups: 10,000 listens
constexpr int kCommitsPerBatch = 100;

const char* kRules = R"js({"rules": {"groups": {"$gid": {
    "members": {".read": "auth != null", ".write": "auth != null"},
    "messages": {".read": "root.child('groups/' + $gid + '/members/' + auth.uid).val() == 'ACTIVE'"}}}}})js";

nlohmann::json members(const std::string& guest) {
    nlohmann::json all = {{guest, "PENDING"}};
    for (int m = 0; m < kMembers; ++m) all["u" + std::to_string(m)] = "ACTIVE";
    return all;
}

// A World where kMembers signed-in Devices each listen to the messages of groups g0 .. g<groups-1>.
struct ListeningWorld {
    tandivo::test::TestWorld world;
    int cancelled = 0;

    explicit ListeningWorld(int groups) {
        auto& server = database();
        tandivo::bench::setUpStep(server.setRules(std::string_view(kRules)));
        for (int g = 0; g < groups; ++g) tandivo::bench::setUpStep(server.setValue("groups/g" + std::to_string(g) + "/members", members("nobody")));
        auto& auth = world.world().shared<AuthServer>();
        for (int m = 0; m < kMembers; ++m) {
            const std::string uid = "u" + std::to_string(m);
            Device& device = world.device(uid);
            device.credentials().set({uid, auth.signInWithCustomToken(*auth.mintCustomToken(uid).value).value->idToken});
            for (int g = 0; g < groups; ++g) {
                Database::of(device)
                    .reference("groups/g" + std::to_string(g) + "/messages")
                    .observe(DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) {},
                             [this](const Error&) { ++cancelled; });
            }
        }
        world.drain();
    }
    DatabaseServer& database() { return world.world().shared<DatabaseServer>(); }

    // Seconds taken by a batch of commits to g0's member list.
    double commitBatch(int64_t first) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = first; i < first + kCommitsPerBatch; ++i) tandivo::bench::setUpStep(database().setValue("groups/g0/members", members("guest" + std::to_string(i))));
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        world.drain();
        return seconds;
    }
};

void CommitCheckingDependentListens(benchmark::State& state) {
    ListeningWorld crowded(kCrowdedGroups);
    ListeningWorld alone(1);
    double crowdedSeconds = 0;
    double aloneSeconds = 0;
    int64_t commits = 0;
    for (auto _ : state) {
        const double batch = crowded.commitBatch(commits);
        crowdedSeconds += batch;
        aloneSeconds += alone.commitBatch(commits);
        commits += kCommitsPerBatch;
        state.SetIterationTime(batch);
    }
    // The ten were checked again each time: a member taken off the list now loses the listen, in both Worlds.
    for (auto* listening : {&crowded, &alone}) {
        tandivo::bench::setUpStep(listening->database().setValue("groups/g0/members/u3", "LEFT"));
        listening->world.drain();
        if (listening->cancelled != 1) state.SkipWithError("exactly the member who left must lose the listen");
    }
    state.counters["s/commit 10 of 10,000"] = benchmark::Counter(crowdedSeconds / static_cast<double>(commits));
    state.counters["s/commit 10 alone"] = benchmark::Counter(aloneSeconds / static_cast<double>(commits));
    state.counters["ratio"] = benchmark::Counter(crowdedSeconds / aloneSeconds);
}

BENCHMARK(CommitCheckingDependentListens)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::cloud

BENCHMARK_MAIN();
