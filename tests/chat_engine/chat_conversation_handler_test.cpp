#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/rules/rules.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/client.h"
#include "tests/chat_engine/chat_session_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;

constexpr int kAdded = ChatConversationHandler::kEventMessageAdded;
constexpr int kChanged = ChatConversationHandler::kEventMessageChanged;

class ChatConversationHandlerTest : public ChatSessionFixture {
protected:
    struct Sent {
        bool answered = false;
        std::string id;
        int32_t status = 0;
        platform::OptionalError error;
    };

    std::shared_ptr<Sent> sendText(const std::shared_ptr<ChatConversationHandler>& handler, const std::string& text) {
        auto sent = std::make_shared<Sent>();
        onMain([&] {
            handler->sendTextMessage(text, [sent](const ChatMessage& message, const platform::OptionalError& error) {
                EXPECT_FALSE(sent->answered) << "completion called twice";
                *sent = {true, message.messageId.value_or(""), message.status, error};
            });
        });
        return sent;
    }

    // The cloud's copy of A's message to B, as the World holds it.
    nlohmann::json cloudMessage(const std::string& owner, const std::string& other, const std::string& id) {
        return world.world().shared<platform::cloud::DatabaseServer>().value(
            "apps/chat/users/" + owner + "/messages/" + other + "/" + id);
    }

    // A message of the other user as the backend would have written it into owner's copy.
    void placeMessage(const std::string& owner, const std::string& other, const std::string& id, int64_t timestamp,
                      int status, const std::string& sender) {
        place("apps/chat/users/" + owner + "/messages/" + other + "/" + id,
              {{"type", "text"}, {"text", "text " + id}, {"sender", sender}, {"recipient", owner == sender ? other : owner},
               {"timestamp", timestamp}, {"status", status}, {"channel_type", "direct"}});
    }
};

TEST_F(ChatConversationHandlerTest, AHiReachesBAndComesBackReceivedInMemoryAndStore) {
    auto toB = handlerOn(a, "B");
    auto toA = handlerOn(b, "A");
    connect(a, toB);
    connect(b, toA);
    auto heardA = record(a, toB, {kAdded, kChanged});
    auto heardB = record(b, toA, {kAdded, kChanged});

    auto sent = sendText(toB, "hi");
    world.drain();

    ASSERT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    EXPECT_EQ(sent->status, ChatMessage::kStatusSent);
    ASSERT_FALSE(heardA->empty());
    EXPECT_EQ(heardA->front(), (Heard{kAdded, sent->id, 0, "hi"}));
    const auto changedTo = [&](int32_t status) {
        return std::find(heardA->begin(), heardA->end(), Heard{kChanged, sent->id, status, "hi"}) != heardA->end();
    };
    EXPECT_TRUE(changedTo(ChatMessage::kStatusSent));
    EXPECT_TRUE(changedTo(ChatMessage::kStatusReturnReceipt));
    EXPECT_EQ(heardA->back().status, ChatMessage::kStatusReturnReceipt);

    // B's connected handler got it as event 0 and wrote 200 into B's copy, which raised A's to 250.
    ASSERT_EQ(heardB->size(), 1u);
    EXPECT_EQ(heardB->front().event, kAdded);
    EXPECT_EQ(heardB->front().id, sent->id);
    EXPECT_EQ(heardB->front().text, "hi");
    EXPECT_EQ(cloudMessage("B", "A", sent->id)["status"], ChatMessage::kStatusReceived);
    EXPECT_EQ(cloudMessage("A", "B", sent->id)["status"], ChatMessage::kStatusReturnReceipt);

    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusReturnReceipt});
    onMain([&] { EXPECT_EQ(ChatDB::getSharedInstance().databasePath()->filename(), "A_chat.db"); });
    ASSERT_TRUE(storedMessage(a, sent->id));
    EXPECT_EQ(storedMessage(a, sent->id)->status, ChatMessage::kStatusReturnReceipt);
    ASSERT_EQ(toA->messages().size(), 1u);
    EXPECT_TRUE(storedMessage(b, sent->id));
}

}  // namespace
}  // namespace tandivo::chat::test
