// The chat backend's fan-out: one message a member writes into a group of 100 members, timed from the
// member's write until the last member's copy and conversation row stand, against the same copies and rows
// written in one World-side update of a World without the backend. Each iteration times both and the
// counters give their ratio in one run. The World has 100 accounts (the group's members) or 10,000 (the
// argument): what a message costs must not grow with the accounts of others. Run with --instructions, the
// program runs itself again under valgrind's callgrind and adds the instructions each side executed (counters
// "backend_instructions", "baseline_instructions" and "instructions_ratio"), which the shared machine's load
// does not move; the timings then mean nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/instructions_flag.h"
#include "bench/paired_timing.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "tests/support/instruction_count.h"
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

// The seconds step took, and under callgrind its instructions too (added to instructions; callgrind's file kept
// as "<name>.callgrind" where TANDIVO_CALLGRIND_KEEP names a folder).
double measured(const std::string& name, const std::function<void()>& step, uint64_t& instructions) {
    const auto start = Clock::now();
    if (tandivo::test::countingInstructions()) {
        instructions += tandivo::test::instructionsOf(step, name);
    } else {
        step();
    }
    return tandivo::PairedTiming::secondsSince(start);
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
    uint64_t backendInstructions = 0;
    uint64_t baselineInstructions = 0;
    // Instrumentation stays on between the sides: each switch would translate the code again.
    tandivo::test::InstrumentedSpan span;
    int n = 0;
    for (auto _ : state) {
        const std::string id = "m" + std::to_string(n++);
        backendSeconds += measured(
            "backend", [&] {
                cloud::Database::of(sender).reference("apps/chat/users/" + memberId(0) + "/messages/g1/" + id).setValue(message(id));
                withBackend.drain();
            },
            backendInstructions);
        if (database.value("apps/chat/users/" + last + "/messages/g1/" + id).is_null() ||
            database.value("apps/chat/users/" + last + "/conversations/g1/last_message_text") != id) {
            return state.SkipWithError("the message did not reach the last member");
        }

        bool refused = false;
        baselineSeconds += measured(
            "baseline", [&] {
                json changes = json::object();
                json stamped = message(id);
                stamped.update({{"sender", memberId(0)}, {"recipient", "g1"}, {"status", 100}, {"conversationId", "g1"}});
                for (int m = 0; m < kMembers; ++m) {
                    changes["users/" + memberId(m) + "/messages/g1/" + id] = stamped;
                    changes["users/" + memberId(m) + "/conversations/g1"] = {{"recipient", "g1"}, {"sender", memberId(0)},
                                                                            {"last_message_text", id}, {"timestamp", 1765584000000},
                                                                            {"status", 2}, {"is_new", m != 0}};
                }
                refused = baseline.update("apps/chat", changes).has_value();
                without.drain();
            },
            baselineInstructions);
        if (refused) return state.SkipWithError("baseline update refused");
    }
    state.counters["backend_ms"] = benchmark::Counter(backendSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["baseline_ms"] = benchmark::Counter(baselineSeconds * 1000, benchmark::Counter::kAvgIterations);
    if (baselineSeconds > 0) state.counters["ratio"] = backendSeconds / baselineSeconds;
    if (baselineInstructions > 0) {
        state.counters["backend_instructions"] = benchmark::Counter(double(backendInstructions), benchmark::Counter::kAvgIterations);
        state.counters["baseline_instructions"] = benchmark::Counter(double(baselineInstructions), benchmark::Counter::kAvgIterations);
        state.counters["instructions_ratio"] = double(backendInstructions) / double(baselineInstructions);
    }
}

BENCHMARK(FanOutToAGroupOf100)->Arg(kMembers)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::chat_backend

int main(int argc, char** argv) {
    tandivo::BenchArguments taken = tandivo::takeInstructionsFlag(argc, argv);
    if (taken.exitStatus) return *taken.exitStatus;
    std::vector<char*>& arguments = taken.arguments;
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
