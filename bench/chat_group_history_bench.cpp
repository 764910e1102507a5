// A busy group of the chat engine as it ages: ten members' Devices in one group, each with the group's
// conversation connected (its listeners on the member's copy of the messages), A writing messages that the
// backend copies to the nine others. Two such groups run in every iteration, one holding ten times the
// history of the other in every member's copy, and each times the CPU its next messages cost until every
// Device has settled. The counter "ratio" (CPU per message with the larger history over the smaller) stays
// near 1 when a message's road does not walk the history; the argument is the larger history.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "chat_engine/ChatDB.h"
#include "platform/foundation/log.h"
#include "tests/support/chat_engine_fixture.h"

namespace tandivo::chat {
namespace {

constexpr int kMembers = 10;

// A held message's key, as long as the generated keys of the messages sent (20 characters), so that telling
// two ids apart costs what it costs between real ones.
std::string heldKey(int m) {
    const std::string digits = std::to_string(m);
    return "-Nheld" + std::string(14 - digits.size(), '0') + digits;
}

// The group and its members on a World of their own, every copy holding `held` messages before the
// conversations connect (each member's engine, its store empty, opens on the newest page and leaves the rest
// in the cloud, where each message the backend copies still lands beside them): each member has received the
// others' messages (200) and had its own received by all (250). What the setup logs is
// dropped as it goes: a capture grown by millions of lines would charge its own work to the messages timed.
class GroupOfTen : public test::ChatSessionFixture {
public:
    GroupOfTen(int held, platform::LogCapture& log) {
        SetUp();
        std::vector<std::string> ids = {"A", "B"};
        members_ = {&a, &b};
        for (int n = 2; n < kMembers; ++n) {
            const std::string id(1, char('A' + n));
            platform::Device& device = world.device(id);
            startSession(device, id);
            ids.push_back(id);
            members_.push_back(&device);
        }
        for (size_t n = 0; n < members_.size(); ++n) startEngine(*members_[n], ids[n]);
        groupId_ = createTeamOf(ids);
        const int64_t first = world.world().nowMs() - held;
        for (size_t n = 0; n < members_.size(); ++n) {
            nlohmann::json history = nlohmann::json::object();
            for (int m = 0; m < held; ++m) {
                const std::string sender = ids[size_t(m) % ids.size()];
                const int status = sender == ids[n] ? ChatMessage::kStatusReturnReceipt : ChatMessage::kStatusReceived;
                history[heldKey(m)] = {
                    {"type", "text"}, {"text", "message " + std::to_string(m)}, {"sender", sender},
                    {"timestamp", first + m}, {"status", status}, {"channel_type", "group"},
                    {"recipient", groupId_}, {"conversationId", groupId_}};
            }
            place("apps/chat/users/" + ids[n] + "/messages/" + groupId_, history);
        }
        for (platform::Device* device : members_) {
            std::shared_ptr<ChatConversationHandler> handler;
            onMain(*device, [&] { handler = ChatManager::getInstance()->getConversationHandlerForGroup(ChatGroup(groupId_, "Team")); });
            connect(*device, handler);
            log.clear();
            handlers_.push_back(handler);
        }
        world.drain();
    }
    void TestBody() override {}

    bool ready() const { return !groupId_.empty() && handlers_.size() == kMembers; }
    size_t heldByTheLastMember() const { return handlers_.back()->messages().size(); }
    int sent() const { return sent_; }

    // The CPU seconds that count messages from A cost, each settled on every Device before the next.
    double send(int count) {
        const double start = PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int n = 0; n < count; ++n) {
            onMain(a, [&] { handlers_.front()->sendTextMessage("news " + std::to_string(sent_++), nullptr); });
            world.drain();
        }
        return PairedTiming::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }

private:
    std::vector<platform::Device*> members_;
    std::vector<std::shared_ptr<ChatConversationHandler>> handlers_;
    std::string groupId_;
    int sent_ = 0;
};

void GroupMessagesAsHistoryGrows(benchmark::State& state) {
    platform::LogCapture quiet;
    const int held = int(state.range(0));
    // Fifty messages a round steady the figures; the suite's run, at the smallest size, only shows that the
    // bench still works.
    const int timed = held >= 10'000 ? 50 : 5;
    GroupOfTen smaller(held / 10, quiet);
    GroupOfTen larger(held, quiet);
    if (!smaller.ready() || !larger.ready()) return state.SkipWithError("the group did not start");
    // One untimed round each first: what the setup left to settle (memory given back, cold caches) is
    // not charged to whichever group happens to run next.
    smaller.send(timed);
    larger.send(timed);
    quiet.clear();
    PairedTiming timing;
    for (auto _ : state) {
        const double baseline = smaller.send(timed);
        const double step = larger.send(timed);
        timing.add(state, step / timed, baseline / timed);
        quiet.clear();
    }
    // The newest page of the history opened, and every message sent since reached the last member.
    const size_t opened = size_t(std::min(held, int(ChatDB::kRestoredMessages)));
    if (larger.heldByTheLastMember() < opened + size_t(larger.sent())) {
        return state.SkipWithError("the history's newest page did not open");
    }
    // The time shown is the larger group's CPU per message; the smaller's is its counter.
    timing.report(state, "smaller_ms_per_message", 1);
}

BENCHMARK(GroupMessagesAsHistoryGrows)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
