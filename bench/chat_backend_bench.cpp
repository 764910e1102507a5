// The chat backend's fan-out: one message a member writes into a group of 100 members, timed from the
// member's write until the last member's copy and conversation row stand, against the same copies and rows
// written in one World-side update of a World without the backend. Each iteration times both and the
// counters give their ratio in one run. The World has 100 accounts (the group's members) or 10,000 (the
// argument): what a message costs must not grow with the accounts of others.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "tests/support/test_world.h"

namespace platform::chat_backend {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 100;

std::string memberId(int n) {
    return "member-" + std::to_string(n);
}

json group() {
    json members = json::object();
    for (int n = 0; n < kMembers; ++n) members[memberId(n)] = 1;
    return {{"owner", memberId(0)}, {"name", "Everyone"}, {"members", members}};
}

json message(const std::string& text) {
    return {{"text", text}, {"type", "text"}, {"channel_type", "group"}, {"timestamp", 1765584000000}};
}

void FanOutToAGroupOf100(benchmark::State& state) {
    LogCapture quiet;
    tandivo::test::TestWorld withBackend;
    tandivo::test::TestWorld without;
    auto& database = withBackend.world().shared<cloud::DatabaseServer>();
    auto& baseline = without.world().shared<cloud::DatabaseServer>();
    withBackend.world().shared<ChatBackendService>();
    // The backend copies a group's messages only to members who are accounts.
    auto& auth = withBackend.world().shared<cloud::AuthServer>();
    std::string senderToken;
    const int accounts = static_cast<int>(state.range(0));
    for (int n = 0; n < accounts; ++n) {
        const auto session = auth.signInWithCustomToken(*auth.mintCustomToken(memberId(n)).value);
        if (!session.ok()) return state.SkipWithError("no account");
        if (n == 0) senderToken = session.value->idToken;
    }
    if (database.setValue("apps/chat/groups/g1", group())) return state.SkipWithError("no group");
    withBackend.drain();

    Device& sender = withBackend.device("sender");
    sender.credentials().set({memberId(0), senderToken});
    const std::string last = memberId(kMembers - 1);

    double backendSeconds = 0;
    double baselineSeconds = 0;
    int n = 0;
    for (auto _ : state) {
        const std::string id = "m" + std::to_string(n++);
        auto start = Clock::now();
        cloud::Database::of(sender).reference("apps/chat/users/" + memberId(0) + "/messages/g1/" + id).setValue(message(id));
        withBackend.drain();
        backendSeconds += tandivo::PairedTiming::secondsSince(start);
        if (database.value("apps/chat/users/" + last + "/messages/g1/" + id).is_null() ||
            database.value("apps/chat/users/" + last + "/conversations/g1/last_message_text") != id) {
            return state.SkipWithError("the message did not reach the last member");
        }

        start = Clock::now();
        json changes = json::object();
        json stamped = message(id);
        stamped.update({{"sender", memberId(0)}, {"recipient", "g1"}, {"status", 100}, {"conversationId", "g1"}});
        for (int m = 0; m < kMembers; ++m) {
            changes["users/" + memberId(m) + "/messages/g1/" + id] = stamped;
            changes["users/" + memberId(m) + "/conversations/g1"] = {{"recipient", "g1"}, {"sender", memberId(0)},
                                                                    {"last_message_text", id}, {"timestamp", 1765584000000},
                                                                    {"status", 2}, {"is_new", m != 0}};
        }
        if (baseline.update("apps/chat", changes)) return state.SkipWithError("baseline update refused");
        without.drain();
        baselineSeconds += tandivo::PairedTiming::secondsSince(start);
    }
    state.counters["backend_ms"] = benchmark::Counter(backendSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["baseline_ms"] = benchmark::Counter(baselineSeconds * 1000, benchmark::Counter::kAvgIterations);
    if (baselineSeconds > 0) state.counters["ratio"] = backendSeconds / baselineSeconds;
}

BENCHMARK(FanOutToAGroupOf100)->Arg(kMembers)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::chat_backend

BENCHMARK_MAIN();
