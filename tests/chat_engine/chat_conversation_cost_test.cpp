// How a conversation finds a held message by its id: what one message costs, counted in held messages looked
// at (A's conversation with B holds 1,000 messages, the one with C 10,000, and each road of a message looks at
// as many in both), and the right message found wherever a later one was placed. What an open holds and steps
// through, whatever the history behind it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

class ChatConversationCostTest : public ChatSessionFixture {
protected:
    platform::Device& c = world.device("C");

    // A's conversation with one other member, both sides connected.
    struct Conversation {
        platform::Device* other;
        std::string otherId;
        int held;
        std::shared_ptr<ChatConversationHandler> ofA;
        std::shared_ptr<ChatConversationHandler> ofOther;
    };

    void SetUp() override {
        ChatSessionFixture::SetUp();
        startSession(c, "C");
    }

    // A's copy holds `held` messages, and A's handler holds them all, in memory and in its store (as after the
    // member paged back through them), before A's side connects.
    Conversation conversationHolding(platform::Device& other, const std::string& otherId, int held) {
        const std::vector<ChatMessage> messages = historyWith(otherId, held);
        placeInAsCopy(otherId, messages);
        Conversation conversation{&other, otherId, held, handlerOn(a, otherId), handlerOn(other, "A")};
        onMain(a, [&] {
            for (const auto& message : messages) conversation.ofA->insertMessageIfNotExists(message);
        });
        connect(a, conversation.ofA);
        connect(other, conversation.ofOther);
        return conversation;
    }

    // The held messages looked at, on every Device, while step runs and everything it starts settles.
    uint64_t visitsOf(const std::function<void()>& step) {
        const uint64_t before = platform::workDone(platform::Work::HeldMessagesVisited);
        step();
        world.drain();
        return platform::workDone(platform::Work::HeldMessagesVisited) - before;
    }
};

TEST_F(ChatConversationCostTest, EachRoadOfAMessageLooksAtAsManyHeldMessagesWhateverTheHistory) {
    platform::LogCapture quiet;
    Conversation shorter = conversationHolding(b, "B", 1'000);
    Conversation longer = conversationHolding(c, "C", 10'000);
    ASSERT_EQ(shorter.ofA->messages().size(), 1'000u);
    ASSERT_EQ(longer.ofA->messages().size(), 10'000u);

    struct Step {
        const char* name;
        std::function<void(Conversation&)> act;
        uint64_t visits;  // held messages looked at, on A's and the other member's Device
    };
    const Step steps[] = {
        {"A sends a message, which comes back received",
         [&](Conversation& conversation) {
             onMain(a, [&] { conversation.ofA->sendTextMessage("news", nullptr); });
         },
         7},
        {"the other member sends a message",
         [&](Conversation& conversation) {
             onMain(*conversation.other, [&] { conversation.ofOther->sendTextMessage("reply", nullptr); });
         },
         7},
        {"the backend marks one of A's messages in the middle of the history read",
         [&](Conversation& conversation) {
             const std::string id = heldId(conversation.otherId, conversation.held / 2);
             place("apps/chat/users/A/messages/" + conversation.otherId + "/" + id + "/status", 300);
         },
         1},
        {"the newest message of the history is delivered again",
         [&](Conversation& conversation) {
             const std::string path =
                 "apps/chat/users/A/messages/" + conversation.otherId + "/" + heldId(conversation.otherId, conversation.held - 1);
             const nlohmann::json again = serverValue(path);
             place(path, nullptr);
             world.drain();
             place(path, again);
         },
         2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(visitsOf([&] { step.act(shorter); }), step.visits) << "with 1,000 held";
        EXPECT_EQ(visitsOf([&] { step.act(longer); }), step.visits) << "with 10,000 held";
    }
    EXPECT_EQ(shorter.ofA->messages().size(), 1'002u);
    EXPECT_EQ(longer.ofA->messages().size(), 10'002u);
    EXPECT_EQ(longer.ofA->findMessageInMemoryById(heldId("C", 5'000))->status, 300);
}

// Opening a conversation (the newest 40 restored from the store, the listeners attached to A's copy) and a
// message arriving after it step through as many children of database nodes with 100 messages held as with
// 10,000: the listeners' windows start from what the server sends of them, never from a walk of the history.
TEST_F(ChatConversationCostTest, OpeningAConversationStepsThroughAsManyChildrenWhateverTheHistory) {
    platform::LogCapture quiet;
    holdConversation("B", 100);
    holdConversation("C", 10'000);
    const auto stepped = [&](const std::function<void()>& step) {
        const uint64_t before = platform::workDone(platform::Work::ChildrenStepped);
        step();
        world.drain();
        return platform::workDone(platform::Work::ChildrenStepped) - before;
    };
    // What each history cost: the opening, then the message arriving.
    std::vector<std::pair<uint64_t, uint64_t>> costs;
    for (const auto& [other, held] : {std::pair{std::string("B"), 100}, std::pair{std::string("C"), 10'000}}) {
        SCOPED_TRACE(std::to_string(held) + " held");
        std::shared_ptr<ChatConversationHandler> handler;
        const uint64_t opening = stepped([&, other = other] {
            handler = handlerOn(a, other);
            connect(a, handler);
        });
        ASSERT_EQ(handler->messages().size(), 40u);
        EXPECT_EQ(handler->messages().back().messageId, other + "-" + std::to_string(1'000'000 + held - 1));

        const std::string news = other + "-news";
        const uint64_t arrival = stepped([&, other = other] {
            place("apps/chat/users/A/messages/" + other + "/" + news,
                  {{"type", "text"}, {"text", "news"}, {"sender", other}, {"recipient", "A"},
                   {"timestamp", world.world().nowMs()}, {"status", 200}, {"channel_type", "direct"}});
        });
        ASSERT_EQ(handler->messages().size(), 41u);
        EXPECT_EQ(handler->messages().back().messageId, news);
        costs.emplace_back(opening, arrival);
    }
    // Counted, and no more with 10,000 held than with 100.
    EXPECT_GT(costs[0].first, 0u);
    EXPECT_GT(costs[0].second, 0u);
    EXPECT_EQ(costs[1], costs[0]) << "opening, arrival";
}

// A opens a conversation first on a store that holds nothing of it (a new phone, or a store set aside as
// damaged) while A's cloud copy holds the history, every message of A's with its receipt stamped: the handler
// and the store hold the newest 40, and the open steps through as many children of database nodes, with 100
// held as with 2,000; the listener goes on from the newest: a message arriving is the 41st.
TEST_F(ChatConversationCostTest, AFirstOpenOnAnEmptyStoreHoldsTheNewestPageWhateverTheHistory) {
    platform::LogCapture quiet;
    const std::tuple<std::string, int, const char*, const char*> histories[] = {
        {"B", 100, "B-1000060", "B-1000099"},
        {"C", 2'000, "C-1001960", "C-1001999"},
    };
    std::vector<uint64_t> stepped;
    for (const auto& [other, held, oldest, newest] : histories) {
        SCOPED_TRACE(std::to_string(held) + " held");
        placeInAsCopy(other, historyWith(other, held), true);
        world.drain();
        auto handler = handlerOn(a, other);
        const uint64_t before = platform::workDone(platform::Work::ChildrenStepped);
        connect(a, handler);
        stepped.push_back(platform::workDone(platform::Work::ChildrenStepped) - before);
        ASSERT_EQ(handler->messages().size(), 40u);
        EXPECT_EQ(handler->messages().front().messageId, oldest);
        EXPECT_EQ(handler->messages().back().messageId, newest);
        std::vector<ChatMessage> stored;
        onMain(a, [&] { stored = ChatDB::getSharedInstance().getAllMessagesForConversation(other); });
        EXPECT_EQ(stored.size(), 40u);

        place("apps/chat/users/A/messages/" + other + "/news",
              {{"type", "text"}, {"text", "news"}, {"sender", other}, {"recipient", "A"},
               {"timestamp", world.world().nowMs()}, {"status", 200}, {"channel_type", "direct"}});
        world.drain();
        ASSERT_EQ(handler->messages().size(), 41u);
        EXPECT_EQ(handler->messages().back().messageId, "news");
    }
    EXPECT_EQ(stepped[0], stepped[1]) << "children stepped with 100 held, then 2,000";
}

// A, having opened first on an empty store the conversation with C (100 messages in A's copy, the 15 from the
// 50th to the 64th written in one millisecond), pages back: the oldest held (the 60th) shares its millisecond
// with four more held and five not held, and the page still brings 40, the 20th to the 59th, each once.
// C's oldest message (the 1st, never downloaded) and one of the newest 40 (the 61st) stand at 100 in A's
// copy, not received, as does A's own oldest (the 0th), waiting for C's receipt. A opens the conversation
// first on an empty store, or from a store that holds the newest 40 (the phone killed before its receipts
// went out): both of C's are marked received, whether the phone downloaded them or not, and A's own stays.
TEST_F(ChatConversationCostTest, AnOpenMarksReceivedEveryMessageFromTheOtherInTheCopy) {
    platform::LogCapture quiet;
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "the newest 40 stored" : "an empty store");
        const std::string other = stored ? "C" : "B";
        std::vector<ChatMessage> history = historyWith(other, 100);
        for (const size_t n : {0, 1, 61}) history[n].status = ChatMessage::kStatusSent;
        placeInAsCopy(other, history);
        if (stored) {
            onMain(a, [&] {
                for (size_t n = 60; n < 100; ++n) ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(history[n]));
            });
        }
        world.drain();
        auto handler = handlerOn(a, other);
        connect(a, handler);
        const std::string copy = "apps/chat/users/A/messages/" + other + "/" + other;
        EXPECT_EQ(serverValue(copy + "-1000001/status"), 200) << "never downloaded";
        EXPECT_EQ(serverValue(copy + "-1000061/status"), 200) << "held";
        EXPECT_EQ(serverValue(copy + "-1000000/status"), 100) << "A's own";
    }
}

TEST_F(ChatConversationCostTest, AnOlderPageBringsAWholePageWhereverItsEdgeFalls) {
    platform::LogCapture quiet;
    struct Edge {
        std::string where;
        std::string other;
        std::function<void(std::vector<ChatMessage>&)> shape;
    };
    const std::vector<Edge> edges = {
        {"in one millisecond", "C",
         [](std::vector<ChatMessage>& history) {
             for (size_t n = 51; n < 65; ++n) history[n].date = history[50].date;
         }},
        // The server timed A's own message at sent (B has not received it): the page back reads before it,
        // not before B's answer that follows.
        {"at an own message not yet received", "B",
         [](std::vector<ChatMessage>& history) { history[60].status = ChatMessage::kStatusSent; }},
    };
    for (const auto& [where, other, shape] : edges) {
        SCOPED_TRACE(where);
        std::vector<ChatMessage> history = historyWith(other, 100);
        shape(history);
        placeInAsCopy(other, history);
        world.drain();
        auto handler = handlerOn(a, other);
        connect(a, handler);
        ASSERT_EQ(handler->messages().front().messageId, other + "-1000060");
        std::optional<size_t> added;
        onMain(a, [&] { handler->loadOlderMessages([&](size_t count) { added = count; }); });
        world.drain();
        EXPECT_EQ(added, 40u);
        ASSERT_EQ(handler->messages().size(), 80u);
        // Each once, in the cloud's order: by time, and within a millisecond by id.
        std::vector<std::string> ids;
        for (const auto& message : handler->messages()) ids.push_back(message.messageId.value_or(""));
        std::vector<std::string> inOrder;
        for (int n = 1000020; n < 1000100; ++n) inOrder.push_back(other + "-" + std::to_string(n));
        EXPECT_EQ(ids, inOrder);
    }
}

TEST_F(ChatConversationCostTest, EveryHeldMessageIsFoundByItsIdWhereverLaterOnesWerePlaced) {
    auto toB = handlerOn(a, "B");
    const auto message = [](const std::string& id, int64_t date) {
        ChatMessage made;
        made.messageId = id;
        made.date = date;
        made.status = ChatMessage::kStatusSent;
        return made;
    };
    onMain([&] {
        // At the end, before everything, between two, beside one of the same time, and an id held already.
        for (const auto& [id, date] : std::vector<std::pair<std::string, int64_t>>{
                 {"m5", 5000}, {"m1", 1000}, {"m3", 3000}, {"m7", 7000}, {"m3b", 3000}}) {
            EXPECT_TRUE(toB->insertMessageInMemoryIfNotExists(message(id, date))) << id;
        }
        EXPECT_FALSE(toB->insertMessageInMemoryIfNotExists(message("m5", 500)));
        toB->updateMessageStatusInMemory("m3", ChatMessage::kStatusSeen);
        toB->updateMessageInMemory("m7", ChatMessage::kStatusFailed, std::string("edited"), std::nullopt);
    });

    std::vector<std::pair<std::string, int64_t>> held;
    for (const auto& kept : toB->messages()) held.emplace_back(kept.messageId.value_or(""), kept.date);
    EXPECT_EQ(held, (std::vector<std::pair<std::string, int64_t>>{
                        {"m1", 1000}, {"m3", 3000}, {"m3b", 3000}, {"m5", 5000}, {"m7", 7000}}));
    const std::vector<std::tuple<std::string, int64_t, int32_t>> found = {
        {"m1", 1000, 100}, {"m3", 3000, 300}, {"m3b", 3000, 100}, {"m5", 5000, 100}, {"m7", 7000, -100}};
    for (const auto& [id, date, status] : found) {
        SCOPED_TRACE(id);
        const auto kept = toB->findMessageInMemoryById(id);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->date, date);
        EXPECT_EQ(kept->status, status);
    }
    EXPECT_EQ(toB->findMessageInMemoryById("m7")->text, "edited");
    EXPECT_FALSE(toB->findMessageInMemoryById("m2"));
}

}  // namespace
}  // namespace tandivo::chat::test
