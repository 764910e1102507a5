#pragma once
// Members A and B, each on a Device signed in to the authentication service and to the engine (message
// store opened for them), with the engine's shipped rules and the chat backend running as the World's
// service; the engine started on a Device as a host starts it, the group "Team" created by A, recorders
// of the events a handler sends, and readers of a Device's message store.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatConversationHandler.h"
#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatManager.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {

// One event as a handler sent it.
struct Heard {
    int event = 0;
    std::string id;
    int32_t status = 0;
    std::string text;
    int index = 0;      // conversations: indexInMemory
    bool isNew = false;  // conversations: is_new
    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << "{event " << heard.event << ", " << heard.id << ", status " << heard.status << ", \"" << heard.text
               << "\", index " << heard.index << ", new " << heard.isNew << "}";
}

class ChatSessionFixture : public ChatFixture {
protected:
    platform::Device& b = world.device("B");

    void SetUp() override {
        loadChatRules();
        ASSERT_TRUE(world.world().shared<platform::chat_backend::ChatBackendService>().address().ok());
        startSession(a, "A");
        startSession(b, "B");
    }

    void startSession(platform::Device& device, const std::string& userId) {
        signIn(device, userId);
        configureSignedIn(device, userId);
        onMain(device, [&] { ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName(userId)); });
    }

    // The engine started on device for userId, as a host does after signing in; the start settles.
    std::shared_ptr<ChatManager> startEngine(platform::Device& device, const std::string& userId) {
        std::shared_ptr<ChatManager> manager = managerOn(device);
        onMain(device, [&] { manager->startWithUser(ChatUser(userId, userId + " Name")); });
        world.drain();
        return manager;
    }

    // The group "Team" (or named so) of A (owner), B and C, created on A's Device (C's Device made, its
    // session started by the caller); its id once the creation has settled.
    std::string createTeam(const std::string& name = "Team") { return createTeamOf({"A", "B", "C"}, name); }
    // The group "Team" (or named so) of A (owner) and the members given (A among them), created so.
    std::string createTeamOf(const std::vector<std::string>& members, const std::string& name = "Team") {
        std::string groupId;
        onMain(a, [&] {
            auto manager = ChatManager::getInstance();
            groupId = manager->newGroupId();
            ChatGroup group(groupId, name);
            group.owner = "A";
            group.user = "A";
            group.members = ChatGroup::membersArray2Dictionary(members);
            manager->createGroup(group, [](const ChatGroup&, const platform::OptionalError& error) { EXPECT_FALSE(error); });
        });
        world.drain();
        return groupId;
    }

    // The value the server holds at path.
    nlohmann::json serverValue(const std::string& path) {
        return world.world().shared<platform::cloud::DatabaseServer>().value(path);
    }
    // A user's presence node under the default tenant.
    static std::string presencePath(const std::string& userId) { return "apps/chat/presence/" + userId; }
    // Cuts or restores device's link, and lets what follows settle.
    void setLink(platform::Device& device, bool reachable) {
        world.world().setReachable(device, reachable);
        world.drain();
    }

    std::shared_ptr<ChatManager> managerOn(platform::Device& device) {
        std::shared_ptr<ChatManager> manager;
        onMain(device, [&] { manager = ChatManager::getInstance(); });
        return manager;
    }

    // device's handler of the direct conversation with userId, as the manager gives it.
    std::shared_ptr<ChatConversationHandler> handlerOn(platform::Device& device, const std::string& userId) {
        std::shared_ptr<ChatConversationHandler> handler;
        onMain(device, [&] {
            handler = ChatManager::getInstance()->getConversationHandlerForRecipient(ChatUser(userId, userId + " Name"));
        });
        return handler;
    }

    void connect(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler) {
        onMain(device, [&] { handler->connect(); });
        world.drain();
    }

    // Every event of events the handler sends from now on.
    template <class Handler>
    std::shared_ptr<std::vector<Heard>> record(platform::Device& device, const std::shared_ptr<Handler>& handler,
                                               const std::vector<int>& events) {
        auto heard = std::make_shared<std::vector<Heard>>();
        onMain(device, [&] {
            for (int event : events) {
                handler->observeEvent(event, [heard, event](const auto& object) { heard->push_back(heardOf(event, object)); });
            }
        });
        return heard;
    }

    static Heard heardOf(int event, const ChatMessage& message) {
        return {event, message.messageId.value_or(""), message.status, message.text.value_or("")};
    }
    static Heard heardOf(int event, const ChatConversation& conversation) {
        return {event, conversation.conversationId.value_or(""), conversation.status,
                conversation.last_message_text.value_or(""), conversation.indexInMemory, conversation.is_new};
    }

    // The message as device's store holds it.
    std::optional<ChatMessage> storedMessage(platform::Device& device, const std::string& messageId) {
        std::optional<ChatMessage> stored;
        onMain(device, [&] { stored = ChatDB::getSharedInstance().getMessageById(messageId); });
        return stored;
    }
    std::optional<ChatConversation> storedConversation(platform::Device& device, const std::string& conversationId) {
        std::optional<ChatConversation> stored;
        onMain(device, [&] { stored = ChatDB::getSharedInstance().getConversationById(conversationId); });
        return stored;
    }

    // The id of the n-th message of A's history with otherId.
    static std::string heldId(const std::string& otherId, int n) { return otherId + "-" + std::to_string(1'000'000 + n); }

    // A's history with otherId: count messages, every other one from A, all received, the newest a
    // millisecond old, oldest first (ids heldId(otherId, n)).
    std::vector<ChatMessage> historyWith(const std::string& otherId, int count) {
        std::vector<ChatMessage> messages;
        const int64_t first = world.world().nowMs() - count;
        for (int n = 0; n < count; ++n) {
            const bool fromA = n % 2 == 0;
            ChatMessage& message = messages.emplace_back();
            message.messageId = heldId(otherId, n);
            message.setConversationId(otherId);
            message.sender = fromA ? "A" : otherId;
            message.recipient = fromA ? otherId : "A";
            message.text = "message " + std::to_string(n);
            message.status = fromA ? ChatMessage::kStatusReturnReceipt : ChatMessage::kStatusReceived;
            message.date = first + n;
            message.mtype = "text";
            message.channel_type = ChatMessage::kChannelDirect;
        }
        return messages;
    }

    // The messages as A's cloud copy of the conversation with otherId; stamped: each of A's with the stamp of
    // the receipt the backend raised a millisecond after it.
    void placeInAsCopy(const std::string& otherId, const std::vector<ChatMessage>& messages, bool stamped = false) {
        nlohmann::json copy = nlohmann::json::object();
        for (const auto& message : messages) {
            auto& kept = copy[*message.messageId] = {{"type", "text"}, {"text", *message.text}, {"sender", *message.sender},
                                                     {"recipient", *message.recipient}, {"timestamp", message.date},
                                                     {"status", message.status}, {"channel_type", "direct"}};
            if (stamped && message.sender == "A") kept[ChatMessage::kStatusTimestampKey] = message.date + 1;
        }
        place("apps/chat/users/A/messages/" + otherId, copy);
    }

    // A's one-to-one with otherId holds count messages (historyWith): in A's copy in the cloud and in A's
    // store alike, as after a long life of the conversation. Nothing is connected; the World has settled.
    void holdConversation(const std::string& otherId, int count) {
        const std::vector<ChatMessage> messages = historyWith(otherId, count);
        onMain([&] {
            for (const auto& message : messages) ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(message));
        });
        placeInAsCopy(otherId, messages);
        world.drain();
    }

    // The statuses of the held messages, oldest first.
    static std::vector<int32_t> statusesOf(const ChatConversationHandler& handler) {
        std::vector<int32_t> statuses;
        for (const auto& message : handler.messages()) statuses.push_back(message.status);
        return statuses;
    }
};

}  // namespace tandivo::chat::test
