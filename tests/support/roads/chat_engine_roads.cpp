// The chat engine's roads: member A's one-to-one with B and A's group "Team" with B and C, each holding the
// history in A's cloud copy and A's store as after a long life of the conversation (the newest a millisecond
// old), with the engine started on every member's Device as a host starts it.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatManager.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/log.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/roads/store_indexes.h"

namespace tandivo::test {
namespace {

using chat::ChatConversationHandler;
using chat::ChatDB;
using chat::ChatGroup;
using chat::ChatManager;
using chat::ChatUser;

// Walks a fault could add to any road of A's conversation, each reading its whole history without a count of
// its own.
constexpr const char* kStoreReadWhole = "the conversation read whole from the store";
constexpr const char* kEachStoredById = "each stored message looked up by its id";
constexpr const char* kCloudCopyReadWhole = "the member's copy read whole from the cloud";
// And to a road whose handler holds the history.
constexpr const char* kHeldMessagesLookedAt = "each message the handler holds looked at";

class EngineScene : public chat::test::ChatSessionFixture, public RoadScene {
public:
    explicit EngineScene(int history) : history_(history) {
        SetUp();
        onMain([] { ChatDB::getSharedInstance().logQuery = false; });
    }
    void TestBody() override {}

    void walk() override {
        road();
        world.drain();
        for (const auto& seeded : seeded_) onMain([&] { seededWalk(seeded); });
        world.drain();
    }

    std::vector<std::string> seedableWalks() const override {
        return withIndexesDropped({kStoreReadWhole, kEachStoredById, kCloudCopyReadWhole}, storeFile());
    }

    void seedWalk(const std::string& name) override {
        if (seededIndexDropped(storeFile(), name)) {
            // The store's own connection learns of the change at its next statement, when it drops what it
            // cached of the file: that happens here, not in the walk.
            onMain([] { ChatDB::getSharedInstance().getMessageById(""); });
        } else {
            seeded_.push_back(name);
        }
    }

protected:
    // The measured part of the road.
    virtual void road() = 0;
    // The conversation the road is about.
    virtual std::string conversationId() const { return "B"; }

    int history() const { return history_; }

    // A's one-to-one with B (conversation "B"), or A's group with B and C, holding history messages in every
    // member's cloud copy and store (only A's cloud copy when A's store holds nothing); every other one from A,
    // all read long ago: seen in their sender's copy, received (a group's seen) in the others'. Unless
    // bsPhoneSawA: then B's phone never received A's messages, which stand at 100 in every copy.
    void holdHistory(const std::string& conversation, const std::string& channel, bool inAsStore = true,
                     bool bsPhoneSawA = true) {
        const bool group = channel == chat::ChatMessage::kChannelGroup;
        std::vector<std::pair<platform::Device*, std::string>> members = {{&a, "A"}, {&b, "B"}};
        if (group) members.emplace_back(&world.device("C"), "C");
        const int64_t first = world.world().nowMs() - history_;
        for (const auto& [device, member] : members) {
            // Each member files a one-to-one under the other member, a group under the group.
            const std::string key = group ? conversation : (member == "A" ? "B" : "A");
            const bool inStore = member != "A" || inAsStore;
            nlohmann::json copy = nlohmann::json::object();
            // The store's rows in one transaction: a commit for each took a third of the roads' set-up.
            std::vector<chat::ChatMessage> stored;
            onMain(*device, [&] {
                ChatDB& store = ChatDB::getSharedInstance();
                store.logQuery = false;
                for (int n = 0; n < history_; ++n) {
                    const bool fromA = n % 2 == 0;
                    chat::ChatMessage message;
                    message.messageId = conversation + "-" + std::to_string(1'000'000 + n);
                    message.setConversationId(key);
                    message.sender = fromA ? "A" : "B";
                    message.recipient = group ? conversation : (fromA ? "B" : "A");
                    message.text = "message " + std::to_string(n);
                    const bool own = (fromA ? "A" : "B") == member;
                    message.status = own || group ? chat::ChatMessage::kStatusSeen : chat::ChatMessage::kStatusReceived;
                    if (fromA && !bsPhoneSawA) message.status = chat::ChatMessage::kStatusSent;
                    message.date = first + n;
                    message.mtype = "text";
                    message.channel_type = channel;
                    copy[*message.messageId] = {{"type", "text"}, {"text", *message.text}, {"sender", *message.sender},
                                                {"recipient", *message.recipient}, {"timestamp", message.date},
                                                {"status", message.status}, {"channel_type", channel}};
                    if (inStore) stored.push_back(std::move(message));
                }
                EXPECT_EQ(store.insertMessages(stored), stored.size());
            });
            place("apps/chat/users/" + member + "/messages/" + key, copy);
        }
        world.drain();
    }

    // A's handler of the conversation, opened as the conversation screen opens it.
    std::shared_ptr<ChatConversationHandler> open(platform::Device& device, const std::string& conversation) {
        std::shared_ptr<ChatConversationHandler> handler;
        onMain(device, [&] {
            auto manager = ChatManager::getInstance();
            if (auto group = manager->groupById(conversation)) {
                handler = manager->getConversationHandlerForGroup(*group);
            } else {
                handler = manager->getConversationHandlerForRecipient(ChatUser(conversation, conversation + " Name"));
            }
            handler->connect();
        });
        world.drain();
        return handler;
    }

    // The page before the oldest message the handler holds, as the conversation screen asks it scrolled up.
    void pageBack(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler) {
        onMain(device, [&] { handler->loadOlderMessages([](size_t) {}); });
        world.drain();
    }

    // A's screen shows the conversation open, or none.
    void showOpen(std::optional<std::string> conversation) {
        onMain(a, [&] { ChatManager::getInstance()->getAndStartConversationsHandler()->setCurrentOpenConversationId(conversation); });
        world.drain();
    }

    void send(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler, const std::string& text) {
        onMain(device, [&] { handler->sendTextMessage(text, nullptr); });
        world.drain();
    }

    // The named walk, run after the road's.
    virtual void seededWalk(const std::string& name) {
        const std::string conversation = conversationId();
        if (name == kStoreReadWhole) {
            ChatDB::getSharedInstance().getAllMessagesForConversation(conversation);
        } else if (name == kEachStoredById) {
            for (int n = 0; n < history_; ++n) {
                ChatDB::getSharedInstance().getMessageById(conversation + "-" + std::to_string(1'000'000 + n));
            }
        } else if (name == kCloudCopyReadWhole) {
            platform::cloud::Database::of(a).reference("apps/chat/users/A/messages/" + conversation)
                .observeSingle(platform::cloud::DatabaseEventType::Value,
                               [](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
                                   snapshot.value();
                               });
        }
    }

    std::string storeFile() const {
        std::string file;
        const_cast<EngineScene*>(this)->onMain([&] { file = ChatDB::getSharedInstance().databasePath()->string(); });
        return file;
    }

    int history_;
    std::vector<std::string> seeded_;
};

// A opens the one-to-one with B, which this Device never followed: its newest 40 from the store, the listeners.
class OpenOneToOne : public EngineScene {
public:
    explicit OpenOneToOne(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect);
        startEngine(a, "A");
    }
    void road() override { open(a, "B"); }
};

// A opens the one-to-one with B first on a store that holds nothing of it (a new phone, or a store set aside
// as damaged) while A's cloud copy holds the history: the newest page from the cloud, the listeners.
class FirstOpenOnAnEmptyStore : public EngineScene {
public:
    explicit FirstOpenOnAnEmptyStore(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect, false);
        startEngine(a, "A");
    }
    void road() override { open(a, "B"); }

    // The store holds only what the road brings, so a whole read of it is no walk of the history.
    std::vector<std::string> seedableWalks() const override {
        auto walks = EngineScene::seedableWalks();
        std::erase(walks, std::string(kStoreReadWhole));
        return walks;
    }
};

// A scrolls back once in the one-to-one opened from a store that holds its history: the page before the
// newest, from the store.
class PageBackThroughTheStore : public EngineScene {
public:
    explicit PageBackThroughTheStore(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect);
        startEngine(a, "A");
        handler_ = open(a, "B");
    }
    void road() override { pageBack(a, handler_); }

private:
    std::shared_ptr<ChatConversationHandler> handler_;
};

// A scrolls back once in the one-to-one first opened on a store that held nothing of it: the store holds only
// the newest page the open brought, so the page before it comes from a bounded range of A's cloud copy, which
// the open's listeners follow.
class PageBackThroughTheCloud : public EngineScene {
public:
    explicit PageBackThroughTheCloud(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect, false);
        startEngine(a, "A");
        handler_ = open(a, "B");
    }
    void road() override { pageBack(a, handler_); }

    // The store holds only the two pages, so a whole read of it is no walk of the history.
    std::vector<std::string> seedableWalks() const override {
        auto walks = EngineScene::seedableWalks();
        std::erase(walks, std::string(kStoreReadWhole));
        return walks;
    }

private:
    std::shared_ptr<ChatConversationHandler> handler_;
};

// The group "Team" of A, B and C, its history in A's copy and store; the engine started on all three.
class GroupScene : public EngineScene {
public:
    explicit GroupScene(int history) : EngineScene(history) {
        startSession(world.device("C"), "C");
        startEngine(a, "A");
        startEngine(b, "B");
        startEngine(world.device("C"), "C");
        group_ = createTeam();
        holdHistory(group_, chat::ChatMessage::kChannelGroup);
    }

protected:
    std::string conversationId() const override { return group_; }
    std::string group_;
};

class OpenGroup : public GroupScene {
public:
    using GroupScene::GroupScene;
    void road() override { open(a, group_); }
};

// A writes into the group: the backend copies it to B and C, whose open handlers receive it.
class SendToGroup : public GroupScene {
public:
    explicit SendToGroup(int history) : GroupScene(history) {
        handler_ = open(a, group_);
        open(b, group_);
        open(world.device("C"), group_);
    }
    void road() override { send(a, handler_, "news for everyone"); }

private:
    std::shared_ptr<ChatConversationHandler> handler_;
};

// Both members have the one-to-one open.
class OneToOneOpenOnBoth : public EngineScene {
public:
    explicit OneToOneOpenOnBoth(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect);
        startEngine(a, "A");
        startEngine(b, "B");
        ofA_ = open(a, "B");
        ofB_ = open(b, "A");
    }

protected:
    std::shared_ptr<ChatConversationHandler> ofA_;
    std::shared_ptr<ChatConversationHandler> ofB_;
};

// A sends; B's handler receives it and marks it received, which the backend turns into A's two ticks.
class SendOneToOne : public OneToOneOpenOnBoth {
public:
    using OneToOneOpenOnBoth::OneToOneOpenOnBoth;
    void road() override { send(a, ofA_, "news"); }
};

// B sends; A's handler receives it and marks it received.
class ReceiveOneToOne : public OneToOneOpenOnBoth {
public:
    using OneToOneOpenOnBoth::OneToOneOpenOnBoth;
    void road() override { send(b, ofB_, "reply"); }
};

// A scrolled back through the whole one-to-one, its handler holding every message; B writes.
class ReceiveAfterPagingFarBack : public OneToOneOpenOnBoth {
public:
    explicit ReceiveAfterPagingFarBack(int history) : OneToOneOpenOnBoth(history) {
        for (size_t held = 0; held < static_cast<size_t>(history);) {
            pageBack(a, ofA_);
            size_t now = 0;
            onMain(a, [&] { now = ofA_->messages().size(); });
            if (now == held) break;
            held = now;
        }
    }
    void road() override { send(b, ofB_, "reply"); }

    // And A's handler looking at each message it holds on each arrival, as a search for the arriving one would.
    std::vector<std::string> seedableWalks() const override {
        auto walks = OneToOneOpenOnBoth::seedableWalks();
        walks.push_back(kHeldMessagesLookedAt);
        return walks;
    }

protected:
    void seededWalk(const std::string& name) override {
        if (name != kHeldMessagesLookedAt) return OneToOneOpenOnBoth::seededWalk(name);
        // An id of the same length as the held ones', compared whole with each.
        const chat::Text arriving = "B-" + std::to_string(1'000'000 + history());
        size_t found = 0;
        for (const auto& message : ofA_->messages()) found += message.messageId == arriving ? 1 : 0;
        EXPECT_LE(found, 1u);
    }
};

// A followed the one-to-one live, the conversation open on the screen, and the members exchanged a message; A
// closed it (the screen left, the handler disposed and dropped, as when the session stops) and B wrote again;
// now A opens it again as the screen does: the conversation read, the store's newest page, the listeners and
// the catch-up of the receipts since the last one heard, on a phone that holds its cloud copy of the
// conversation whole from following it.
class ReopenOneToOneFollowedLive : public OneToOneOpenOnBoth {
public:
    explicit ReopenOneToOneFollowedLive(int history) : OneToOneOpenOnBoth(history) {
        showOpen("B");
        send(b, ofB_, "while A looks");
        send(a, ofA_, "answer");
        showOpen(std::nullopt);
        onMain(a, [this] {
            ofA_->dispose();
            ChatManager::getInstance()->removeConversationHandler("B");
        });
        ofA_.reset();
        send(b, ofB_, "are you there?");
    }
    void road() override {
        showOpen("B");
        open(a, "B");
    }

};

// A followed the group live, open on the screen, while B and A wrote; A closed it and C wrote; now A opens it
// again as the screen does.
class ReopenGroupFollowedLive : public GroupScene {
public:
    explicit ReopenGroupFollowedLive(int history) : GroupScene(history) {
        auto ofA = open(a, group_);
        auto ofB = open(b, group_);
        auto ofC = open(world.device("C"), group_);
        showOpen(group_);
        send(b, ofB, "while A looks");
        send(a, ofA, "answer");
        showOpen(std::nullopt);
        onMain(a, [&] {
            ofA->dispose();
            ChatManager::getInstance()->removeConversationHandler(group_);
        });
        ofA.reset();
        send(world.device("C"), ofC, "are you there?");
    }
    void road() override {
        showOpen(group_);
        open(a, group_);
    }

};

// B's phone has never received A's messages: A's half of the history stands at 100, below received. A
// opened the one-to-one before (its receipts of B's messages all taken) and closed it; now A opens it again:
// the receipts A's phone may still owe are of what came since, whatever the history.
class ReopenOneToOneTheOtherNeverReceived : public EngineScene {
public:
    explicit ReopenOneToOneTheOtherNeverReceived(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect, true, false);
        startEngine(a, "A");
        auto ofA = open(a, "B");
        onMain(a, [&] {
            ofA->dispose();
            ChatManager::getInstance()->removeConversationHandler("B");
        });
        world.advance(1000);
    }
    void road() override { open(a, "B"); }
};

// A's list of conversations shown (restored from the store, its listeners attached), with one conversation
// holding the history.
class ListConversations : public EngineScene {
public:
    explicit ListConversations(int history) : EngineScene(history) {
        holdHistory("B", chat::ChatMessage::kChannelDirect);
        startEngine(a, "A");
    }
    void road() override {
        onMain(a, [] { ChatManager::getInstance()->getAndStartConversationsHandler(); });
    }
};

}  // namespace

std::vector<MemberRoad> chatEngineRoads() {
    return {sceneRoad<OpenOneToOne>("engine: A opens a one-to-one"),
            sceneRoad<FirstOpenOnAnEmptyStore>("engine: A opens a one-to-one first on an empty store"),
            sceneRoad<PageBackThroughTheStore>("engine: A pages back in a one-to-one through the store"),
            sceneRoad<PageBackThroughTheCloud>("engine: A pages back in a one-to-one through the cloud"),
            sceneRoad<OpenGroup>("engine: A opens a group"),
            sceneRoad<SendOneToOne>("engine: A sends in a one-to-one"),
            sceneRoad<ReceiveOneToOne>("engine: A receives in a one-to-one"),
            sceneRoad<ReceiveAfterPagingFarBack>("engine: A receives in a one-to-one paged far back"),
            sceneRoad<ReopenOneToOneFollowedLive>("engine: A opens again a one-to-one followed live"),
            sceneRoad<ReopenOneToOneTheOtherNeverReceived>("engine: A opens again a one-to-one B never received"),
            sceneRoad<SendToGroup>("engine: A sends in a group"),
            sceneRoad<ReopenGroupFollowedLive>("engine: A opens again a group followed live"),
            sceneRoad<ListConversations>("engine: A lists the conversations")};
}

}  // namespace tandivo::test
