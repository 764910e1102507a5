// The road of one message between two phones as the application runs it: ana sends a text in a
// one-to-one conversation, bob's listener stores it "RECEIVED" and recounts his unread messages, ana's
// own echo stores it "SENT". The conversation already holds 100 to 100,000 messages in the cloud and in
// both stores. In every iteration the bare road runs too: the same message node written through the bare
// database client and one bare store insert. The counter "ratio" (road over bare) stays flat as the
// history grows when nothing on the road walks the history.
//
// The second benchmark recounts one conversation (the unread counters' work on a new message) with 1 or
// 1,000 other followed conversations holding unread messages, and with 10,000 read messages in its own
// history: the time stays flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "bench/set_up_step.h"
#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/DB_Messages.h"
#include "core/MyTD_CloudPath.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "bench/bench_members.h"
#include "bench/paired_timing.h"
#include "tests/support/test_world.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Public_Details.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {
namespace {

using bench::kHistoryStart;
using bench::kRoot;
using bench::Members;
using bench::Phone;

using Clock = std::chrono::steady_clock;
// Ana and bob in the one-to-one conversation c1 with history messages everywhere, both following it, bob's
// counters started; the bare road's conversation "bare" is a public group of both that nobody follows (the
// rules take a recipient entry only for a member).
class Road : public Members {
public:
    explicit Road(int history) {
        ana_ = start("A", "ana@example.com");
        bob_ = start("B", "bob@example.com");
        if (!ok()) return;
        const nlohmann::json users = {{ana_.uid, {{"userId", ana_.uid}, {"status", "ACTIVE"}}},
                                      {bob_.uid, {{"userId", bob_.uid}, {"status", "ACTIVE"}}}};
        const nlohmann::json info = {{"details", {{"conversationId", "c1"}, {"conversation_type", "1_V_1"}}},
                                     {"users", users}};
        tandivo::bench::setUpStep(server().setValue(kRoot + "conversations/c1/info", info));
        tandivo::bench::setUpStep(server().setValue(kRoot + "conversations/bare/info",
                          {{"details", {{"conversationId", "bare"}, {"conversation_type", "PUBLIC_GROUP"}}},
                           {"users", users}}));
        nlohmann::json messages = nlohmann::json::object();
        for (int n = 0; n < history; ++n) {
            const std::string id = "c1-h" + std::to_string(n);
            messages[id] = {{"details",
                             {{"messageId", id}, {"conversationId", "c1"}, {"conversation_type", "1_V_1"},
                              {"message_type", "TEXT"}, {"senderId", n % 2 ? ana_.uid : bob_.uid},
                              {"text", "an older line"}, {"timestamp_creation", kHistoryStart + n}}}};
        }
        if (history > 0) tandivo::bench::setUpStep(server().setValue(kRoot + "conversations/c1/messages", messages));
        for (const Phone* phone : {&bob_, &ana_}) {
            platform::DeviceScope scope(*phone->device);
            storeConversation("c1", "1_V_1", info);
            storeRows("c1", phone->uid, bob_.uid, history, "READ");
            MyTandivo::dataManager().messagesManager()->synchMessagesForConversation("c1");
            if (phone == &bob_) MyTandivo::dataManager().unreadMessageManager()->initialize();
        }
        world().drain();
        clearLog();
    }

    // Ana's text through the application; answers whether both ends stored it as expected.
    bool sendThroughTheApplication(int n) {
        std::optional<std::string> id;
        {
            platform::DeviceScope scope(*ana_.device);
            MyTandivo::dataManager().messagesManager()->sendMessageText(
                "hello " + std::to_string(n), "c1",
                [&](const std::optional<MyTD_Message>& sent, const auto&) {
                    if (sent) id = sent->details.messageId;
                });
        }
        world().drain();
        if (!id) return false;
        platform::DeviceScope bob(*bob_.device);
        const auto received = MyTandivo::dbManager().messagesDBManager()->getMessageById(*id);
        return received && received->status == "RECEIVED";
    }

    // The same node through the bare database client, and one bare store insert.
    bool sendBare(int n) {
        platform::DeviceScope scope(*ana_.device);
        MyTD_Message message;
        message.details.conversationId = "bare";
        message.details.conversation_type = "PUBLIC_GROUP";
        message.details.message_type = "TEXT";
        message.details.senderId = ana_.uid;
        message.details.sender_fullname =
            MyTandivo::dataManager().userLoggedManager()->getUserLoggedPublicDetails()->fullname();
        message.details.text = "hello " + std::to_string(n);
        message.details.messageId = "bare-" + std::to_string(n);
        MyTD_Message_Recipient recipient;
        recipient.userId = bob_.uid;
        recipient.status = "PENDING";
        message.recipients.insertUpdateRecipient(recipient);
        bool written = false;
        MyTD_CloudPath::environmentRoot()
            .child("conversations/bare/messages/" + message.details.messageId)
            .updateChildValues(message.getDictionary(DATA_FOR_SERVER_CREATION),
                               [&](const std::optional<platform::Error>& error, const auto&) { written = !error; });
        storeRows("bare", ana_.uid, ana_.uid, 1, "SENDING", "b" + std::to_string(n) + "-", kHistoryStart + n);
        world().drain();
        return written;
    }
};

void OneMessageRoad(benchmark::State& state) {
    Road road(static_cast<int>(state.range(0)));
    if (!road.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double roadSeconds = 0;
    double bareSeconds = 0;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const auto roadStart = Clock::now();
        const bool delivered = road.sendThroughTheApplication(n);
        const double one = PairedTiming::secondsSince(roadStart);
        road.clearLog();

        const auto bareStart = Clock::now();
        const bool written = road.sendBare(n);
        const double bare = PairedTiming::secondsSince(bareStart);
        road.clearLog();

        if (!delivered || !written) {
            state.SkipWithError("the message did not arrive");
            return;
        }
        roadSeconds += one;
        bareSeconds += bare;
        state.SetIterationTime(one);
    }
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(bareSeconds > 0 ? roadSeconds / bareSeconds : 0);
}

BENCHMARK(OneMessageRoad)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Bob follows `others` conversations with 3 unread messages each, and c0 with 5 unread after `history`
// read ones; his counters are started.
void RecountOneConversation(benchmark::State& state) {
    Members members;
    members.bob_ = members.start("B", "bob@example.com");
    if (members.bob_.uid.empty()) {
        state.SkipWithError("set-up failed");
        return;
    }
    platform::DeviceScope scope(*members.bob_.device);
    const int others = static_cast<int>(state.range(0));
    const int history = static_cast<int>(state.range(1));
    const auto follow = [&](const std::string& id) {
        members.storeConversation(
            id, "1_V_1", {{"details", {{"conversationId", id}, {"conversation_type", "1_V_1"}}}});
    };
    for (int k = 0; k < others; ++k) {
        const std::string id = "o" + std::to_string(k);
        follow(id);
        Members::storeRows(id, members.bob_.uid, "peer", 3, "RECEIVED");
    }
    follow("c0");
    Members::storeRows("c0", members.bob_.uid, "peer", history, "READ");
    Members::storeRows("c0", members.bob_.uid, "peer", 5, "RECEIVED", "u", kHistoryStart + history);
    auto& counters = *MyTandivo::dataManager().unreadMessageManager();
    counters.initialize();
    members.clearLog();
    for (auto _ : state) {
        counters.refreshConversation("c0");
        members.clearLog();
    }
    if (counters.getUnreadMessages_Conversation("c0") != 5 ||
        counters.getUnreadMessages_PrivateConversations() != 5 + 3 * others) {
        state.SkipWithError("wrong counts");
    }
}

BENCHMARK(RecountOneConversation)
    ->Args({1, 0})
    ->Args({1'000, 0})
    ->Args({1, 10'000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
