// Opening a one-to-one conversation of the chat engine as a member does: the handler made (its newest 40
// messages restored from the store) and connected (its listeners on the member's copy of the messages), until
// the phone has settled. Two conversations of one member, in one run: one holding 100 messages and one holding
// the argument's number, in the cloud and in the phone's store alike, the newest held by both so that nothing
// new arrives. Each iteration opens both and closes them again (the handlers disposed and dropped, untimed).
// The counter "ratio" (CPU per open of the long conversation over the short) stays near 1 when an open costs
// what it shows, not the history behind it.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "platform/foundation/log.h"
#include "tests/support/chat_engine_fixture.h"

namespace tandivo::chat {
namespace {

constexpr int kShort = 100;

// Member A with a conversation with B of kShort messages and one with C of `held`.
class LongAndShort : public test::ChatSessionFixture {
public:
    explicit LongAndShort(int held) {
        SetUp();
        onMain([] { ChatDB::getSharedInstance().logQuery = false; });
        holdConversation("B", kShort);
        holdConversation("C", held);
    }
    void TestBody() override {}

    // The CPU seconds an open of A's conversation with other costs; answers -1 when it did not restore 40.
    double open(const std::string& other) {
        std::shared_ptr<ChatConversationHandler> handler;
        const double start = PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        onMain([&] {
            handler = ChatManager::getInstance()->getConversationHandlerForRecipient(ChatUser(other, other + " Name"));
            handler->connect();
        });
        world.drain();
        const double spent = PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        const bool restored = handler->messages().size() == size_t(ChatDB::kRestoredMessages);
        onMain([&] {
            handler->dispose();
            ChatManager::getInstance()->removeConversationHandler(other);
        });
        world.drain();
        return restored ? spent : -1;
    }
};

void OpenConversation(benchmark::State& state) {
    platform::LogCapture quiet;
    LongAndShort phone(int(state.range(0)));
    // One untimed open each first: what the setup left to settle is not charged to either.
    if (phone.open("B") < 0 || phone.open("C") < 0) return state.SkipWithError("an open did not restore 40 messages");
    quiet.clear();
    PairedTiming timing;
    for (auto _ : state) {
        const double baseline = phone.open("B");
        const double step = phone.open("C");
        if (baseline < 0 || step < 0) return state.SkipWithError("an open did not restore 40 messages");
        timing.add(state, step, baseline);
        quiet.clear();
    }
    // The time shown is the long conversation's CPU per open; the short one's is its counter.
    timing.report(state, "short_ms_per_open", 1);
}

BENCHMARK(OpenConversation)->Arg(100)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
