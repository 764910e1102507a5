#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatError.h"
#include "chat_engine/ChatGroup.h"
#include "platform/chat_backend/chat_message_delivery.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/work_count.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/client.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/chat_trace_shown.h"
#include "tests/support/json.h"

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
    platform::cloud::DatabaseServer& server() { return world.world().shared<platform::cloud::DatabaseServer>(); }

    // The stamp A's next catch-up of its conversation with B starts at, as the Device keeps it.
    int64_t keptStamp(platform::Device& device) {
        int64_t kept = 0;
        onMain(device, [&] { kept = platform::UserDefaults::current().integerValue("chat_statuses_heard_until/A/B").value_or(0); });
        return kept;
    }

    // A message of A's conversation with B kept in the Device's store only (A's file unless switched), as an
    // earlier run left it.
    void storeOnA(const std::string& id, int64_t date, int32_t status, const std::string& sender = "A") {
        ChatMessage message;
        message.messageId = id;
        message.setConversationId(std::string("B"));
        message.sender = sender;
        message.recipient = sender == "A" ? "B" : "A";
        message.text = "text " + id;
        message.mtype = ChatMessage::kTypeText;
        message.channel_type = ChatMessage::kChannelDirect;
        message.date = date;
        message.status = status;
        onMain([&] { ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(message)); });
    }

    // A's handler for B and B's for A, both connected, with every event each sends from now on.
    struct Pair {
        std::shared_ptr<ChatConversationHandler> toB;
        std::shared_ptr<ChatConversationHandler> toA;
        std::shared_ptr<std::vector<Heard>> heardA;
        std::shared_ptr<std::vector<Heard>> heardB;
    };
    Pair connectedPair() {
        Pair pair{handlerOn(a, "B"), handlerOn(b, "A"), nullptr, nullptr};
        connect(a, pair.toB);
        connect(b, pair.toA);
        pair.heardA = record(a, pair.toB, {kAdded, kChanged});
        pair.heardB = record(b, pair.toA, {kAdded, kChanged});
        return pair;
    }

    // A's messages m1000 to m1999 to B, stored at 100 on A's phone, which heard nothing since: the backend
    // raised all but m1500 to 250 meanwhile, stamped 5000 to 5999 in the order of their ids.
    void raiseAThousandWhileAway() {
        nlohmann::json cloud = nlohmann::json::object();
        for (int i = 0; i < 1000; ++i) {
            const std::string id = platform::format("m%@", {1000 + i});
            storeOnA(id, 1000 + i, ChatMessage::kStatusSent);
            cloud[id] = {{"type", "text"}, {"text", "text " + id}, {"sender", "A"}, {"recipient", "B"},
                         {"timestamp", 1000 + i}, {"status", 250}, {"status_timestamp", 5000 + i}, {"channel_type", "direct"}};
        }
        // One of them the backend never raised: it stays as sent.
        cloud["m1500"]["status"] = 100;
        cloud["m1500"].erase("status_timestamp");
        place("apps/chat/users/A/messages/B", cloud);
    }

    // How many of the thousand A's store holds at each status.
    std::map<int32_t, int> storedStatusesOfTheThousand(platform::Device& device) {
        std::map<int32_t, int> counts;
        onMain(device, [&] {
            for (const auto& message : ChatDB::getSharedInstance().getAllMessagesForConversation("B")) {
                const std::string id = message.messageId.value_or("");
                if (id.size() == 5 && id >= "m1000" && id <= "m1999") ++counts[message.status];
            }
        });
        return counts;
    }

    std::vector<std::string> idsOf(const ChatConversationHandler& handler) {
        std::vector<std::string> ids;
        for (const auto& message : handler.messages()) ids.push_back(message.messageId.value_or(""));
        return ids;
    }
};

TEST_F(ChatConversationHandlerTest, AHiReachesBAndComesBackReceivedInMemoryAndStore) {
    auto [toB, toA, heardA, heardB] = connectedPair();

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

TEST_F(ChatConversationHandlerTest, AWriteTheDatabaseRefusesEndsFailedAndTheCompletionGetsTheError) {
    // Rules of this test's own: members read their branch but may write no message.
    ASSERT_FALSE(server().setRules(nlohmann::json::parse(R"({"rules": {"apps": {"$t": {"users": {"$uid": {
        ".read": "auth != null && auth.uid == $uid", "messages": {".write": false}}}}}}})")));
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto heard = record(a, toB, {kAdded, kChanged});

    auto sent = sendText(toB, "hi");
    world.drain();

    ASSERT_TRUE(sent->answered);
    ASSERT_TRUE(sent->error);
    EXPECT_EQ(sent->error->code, static_cast<int64_t>(platform::cloud::DatabaseError::PermissionDenied));
    EXPECT_EQ(sent->status, ChatMessage::kStatusFailed);
    EXPECT_EQ(*heard, (std::vector<Heard>{{kAdded, sent->id, 0, "hi"}, {kChanged, sent->id, -100, "hi"}}));
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusFailed});
    EXPECT_EQ(storedMessage(a, sent->id)->status, ChatMessage::kStatusFailed);
    EXPECT_TRUE(cloudMessage("A", "B", sent->id).is_null());
}

TEST_F(ChatConversationHandlerTest, APageBackTheDatabaseRefusesAnswersTheStoresPartAndTheNextAsksAgain) {
    platform::LogCapture quiet;
    const std::vector<ChatMessage> history = historyWith("B", 50);
    placeInAsCopy("B", history);
    onMain([&] {
        for (size_t n = 40; n < 50; ++n) ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(history[n]));
    });
    // Rules of this test's own: no member may read a message.
    ASSERT_FALSE(server().setRules(nlohmann::json::parse(R"({"rules": {".write": true}})")));
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    ASSERT_EQ(toB->messages().size(), 10u);
    std::vector<size_t> pages;
    const auto pageBack = [&] {
        onMain([&] { toB->loadOlderMessages([&](size_t added) { pages.push_back(added); }); });
        world.drain();
    };
    pageBack();
    EXPECT_EQ(pages, std::vector<size_t>{0}) << "the store holds nothing older";
    loadChatRules();
    pageBack();
    EXPECT_EQ(pages, (std::vector<size_t>{0, 40}));
    ASSERT_EQ(toB->messages().size(), 50u);
    EXPECT_EQ(toB->messages().front().messageId, "B-1000000");
}

TEST_F(ChatConversationHandlerTest, ATextLongerThanTheCloudAdmitsFailsWithItsReasonAndTheLongestGoesOut) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto longest = sendText(toB, std::string(65536, 'x'));
    auto tooLong = sendText(toB, std::string(65537, 'x'));
    world.drain();

    ASSERT_TRUE(longest->answered && tooLong->answered);
    EXPECT_FALSE(longest->error);
    EXPECT_EQ(longest->status, ChatMessage::kStatusSent);
    ASSERT_TRUE(tooLong->error);
    EXPECT_EQ(tooLong->error->domain, kChatErrorDomain);
    EXPECT_EQ(tooLong->error->description, "The message is longer than 65536 bytes");
    EXPECT_EQ(tooLong->status, ChatMessage::kStatusFailed);
    EXPECT_EQ(storedMessage(a, tooLong->id)->status, ChatMessage::kStatusFailed);
    EXPECT_TRUE(cloudMessage("A", "B", tooLong->id).is_null());
    EXPECT_TRUE(cloudMessage("B", "A", tooLong->id).is_null());
}

// A's own receipt (200 in its copy) is nothing A is shown: a message B sent keeps the status A stored it
// with, however often the conversation opens again and its newest message is heard again.
TEST_F(ChatConversationHandlerTest, AReceivedMessageKeepsItsStatusWhenTheConversationOpensAgain) {
    auto [toB, toA, heardA, heardB] = connectedPair();
    onMain(b, [&] { toA->sendTextMessage("hello", nullptr); });
    world.drain();
    ASSERT_EQ(toB->messages().size(), 1u);
    const std::string id = *toB->messages().back().messageId;
    ASSERT_EQ(cloudMessage("A", "B", id).value("status", 0), 200);
    EXPECT_EQ(storedMessage(a, id)->status, ChatMessage::kStatusSent);

    onMain([&] {
        toB->dispose();
        ChatManager::getInstance()->removeConversationHandler("B");
    });
    toB.reset();
    auto again = handlerOn(a, "B");
    connect(a, again);
    EXPECT_EQ(again->findMessageInMemoryById(id)->status, ChatMessage::kStatusSent);
    EXPECT_EQ(storedMessage(a, id)->status, ChatMessage::kStatusSent);
}

TEST_F(ChatConversationHandlerTest, AMessageSentWhileCutOffWaitsAtSendingAndGoesOutOnReconnect) {
    auto [toB, toA, heardA, heardB] = connectedPair();

    world.world().setReachable(a, false);
    world.drain();
    auto sent = sendText(toB, "while away");
    world.drain();
    EXPECT_FALSE(sent->answered);
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusSending});
    const std::string id = *toB->messages().front().messageId;
    ASSERT_TRUE(storedMessage(a, id));
    EXPECT_EQ(storedMessage(a, id)->status, ChatMessage::kStatusSending);
    EXPECT_TRUE(heardB->empty());

    world.world().setReachable(a, true);
    world.drain();
    ASSERT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    EXPECT_EQ(sent->status, ChatMessage::kStatusSent);
    EXPECT_NE(std::find(heardA->begin(), heardA->end(), Heard{kChanged, sent->id, 100, "while away"}), heardA->end());
    ASSERT_EQ(heardB->size(), 1u);
    EXPECT_EQ(heardB->front().id, sent->id);
    EXPECT_EQ(heardB->front().text, "while away");
    // B's receipt came back too.
    EXPECT_EQ(toB->messages().back().status, ChatMessage::kStatusReturnReceipt);
}

TEST_F(ChatConversationHandlerTest, AnImageMessageIsSavedUploadedSentAndReceived) {
    auto [toB, toA, heard, heardB] = connectedPair();
    const Image picture(30, 20, platform::media::Rgba{10, 120, 220, 255});

    std::optional<ChatMessage> placeholder;
    onMain([&] {
        toB->appendImagePlaceholderMessageWithImage(picture, std::nullopt,
            [&](const ChatMessage& message, const platform::OptionalError& error) {
                EXPECT_FALSE(error);
                placeholder = message;
            });
    });
    world.drain();
    ASSERT_TRUE(placeholder);
    const std::string id = *placeholder->messageId;
    EXPECT_EQ(placeholder->status, ChatMessage::kStatusUploading);
    EXPECT_EQ(placeholder->mtype, ChatMessage::kTypeImage);
    EXPECT_EQ(placeholder->metadata->width, 30);
    EXPECT_EQ(placeholder->metadata->height, 20);
    EXPECT_EQ(*heard, (std::vector<Heard>{{kAdded, id, 5, "Uploading image: " + id + ".png..."}}));
    const auto file = a.documentsFolder() / "chatConversationsMedia" / "B" / "media" / (id + ".png");
    auto saved = platform::readFile(file);
    ASSERT_TRUE(saved) << file;
    EXPECT_EQ(Image::decode(*saved).value->width(), 30);

    std::optional<std::string> address;
    std::vector<double> progress;
    onMain([&] {
        toB->uploadImage(picture, id + ".png",
            [&](const std::optional<std::string>& url, const platform::OptionalError& error) {
                EXPECT_FALSE(error);
                address = url;
            },
            [&](double fraction) { progress.push_back(fraction); });
    });
    world.drain();
    ASSERT_TRUE(address);
    auto object = platform::cloud::StorageAddress::parse(*address);
    ASSERT_TRUE(object);
    const std::string name = object->path.substr(std::string("images/").size());
    EXPECT_TRUE(object->path.starts_with("images/")) << object->path;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_EQ(name.size(), 36u + 4u) << "a UUID names the object, not the message";
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    std::optional<platform::Result<platform::cloud::StorageMetadata>> stored;
    onMain([&] {
        a.shared<platform::cloud::StorageClient>().metadata(object->path,
            [&](const platform::Result<platform::cloud::StorageMetadata>& metadata) { stored = metadata; });
    });
    world.drain();
    ASSERT_TRUE(stored && stored->ok());
    EXPECT_EQ(stored->value->contentType, "image/png");

    ChatMessage uploaded = *placeholder;
    uploaded.text = ChatMessage::imageTextPlaceholder(*address);
    uploaded.setImageURL(*address);
    uploaded.status = ChatMessage::kStatusSending;
    auto sent = std::make_shared<Sent>();
    onMain([&] {
        toB->sendImagePlaceholderMessage(uploaded, [sent](const ChatMessage& message, const platform::OptionalError& error) {
            *sent = {true, message.messageId.value_or(""), message.status, error};
        });
    });
    world.drain();

    ASSERT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    const std::string text = "Image: " + *address;
    ASSERT_GE(heard->size(), 3u);
    EXPECT_EQ((*heard)[1], (Heard{kChanged, id, 0, text}));
    EXPECT_EQ((*heard)[2], (Heard{kChanged, id, 100, text}));
    EXPECT_EQ(storedMessage(a, id)->text, text);
    EXPECT_EQ(storedMessage(a, id)->imageURL(), address);
    EXPECT_EQ(toB->messages().back().imageURL(), address);
    ASSERT_EQ(heardB->size(), 1u);
    ASSERT_EQ(toA->messages().size(), 1u);
    EXPECT_TRUE(toA->messages().front().typeImage());
    EXPECT_EQ(toA->messages().front().imageURL(), address);
}

TEST_F(ChatConversationHandlerTest, AFailedUploadLeavesUploadingUntilTheCallerMarksItFailed) {
    // Storage rules of this test's own refuse every upload.
    ASSERT_FALSE(world.world().shared<platform::cloud::StorageServer>().setRules(
        nlohmann::json::parse(R"({"rules": {"images": {".read": "true", ".write": "false"}}})")));
    auto toB = handlerOn(a, "B");
    auto heard = record(a, toB, {kAdded, kChanged});
    const Image picture(8, 8);
    std::optional<ChatMessage> placeholder;
    onMain([&] {
        toB->appendImagePlaceholderMessageWithImage(picture, std::nullopt,
            [&](const ChatMessage& message, const platform::OptionalError&) { placeholder = message; });
    });
    world.drain();
    ASSERT_TRUE(placeholder);
    bool answered = false;
    onMain([&] {
        toB->uploadImage(picture, "x.png", [&](const std::optional<std::string>& url, const platform::OptionalError& error) {
            EXPECT_FALSE(url);
            EXPECT_TRUE(error);
            answered = true;
        }, nullptr);
    });
    world.drain();
    ASSERT_TRUE(answered);
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusUploading});
    EXPECT_EQ(storedMessage(a, *placeholder->messageId)->status, ChatMessage::kStatusUploading);

    onMain([&] { toB->updateMessageStatus(ChatMessage::kStatusFailed, *placeholder); });
    EXPECT_EQ(heard->back(), (Heard{kChanged, *placeholder->messageId, -100, *placeholder->text}));
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusFailed});
    EXPECT_EQ(storedMessage(a, *placeholder->messageId)->status, ChatMessage::kStatusFailed);
}

TEST_F(ChatConversationHandlerTest, ARestoreHoldsTheNewest40AndConnectDeliversTheNewestAgainWithoutACopy) {
    for (int i = 1; i <= 41; ++i) storeOnA(platform::format("m%@", {100 + i}), 1000 * i, ChatMessage::kStatusSent);
    placeMessage("A", "B", "m141", 41000, ChatMessage::kStatusReturnReceipt, "A");

    auto toB = handlerOn(a, "B");
    ASSERT_EQ(toB->messages().size(), 40u);
    EXPECT_EQ(toB->messages().front().messageId, "m102");
    EXPECT_EQ(toB->messages().back().messageId, "m141");
    EXPECT_TRUE(std::is_sorted(toB->messages().begin(), toB->messages().end(),
                               [](const ChatMessage& l, const ChatMessage& r) { return l.date < r.date; }));
    EXPECT_EQ(handlerOn(a, "B"), toB);
    EXPECT_EQ(toB->messages().size(), 40u) << "restored once";

    auto heard = record(a, toB, {kAdded, kChanged});
    connect(a, toB);
    // The cloud has it further than the store: raised first.
    EXPECT_EQ(*heard, (std::vector<Heard>{{kChanged, "m141", 250, "text m141"}, {kAdded, "m141", 250, "text m141"}}));
    EXPECT_EQ(storedMessage(a, "m141")->status, 250);
    EXPECT_EQ(toB->messages().size(), 40u);
    std::vector<ChatMessage> all;
    onMain([&] { all = ChatDB::getSharedInstance().getAllMessagesForConversation("B"); });
    EXPECT_EQ(all.size(), 41u);
}

TEST_F(ChatConversationHandlerTest, AReceiptThatCameWhileNothingListenedReachesStoreAndMemoryOnConnect) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto sent = sendText(toB, "hi");
    world.drain();
    ASSERT_EQ(sent->status, ChatMessage::kStatusSent);
    // A's conversation closes after the answer, before B has the message.
    onMain([&] {
        toB->dispose();
        ChatManager::getInstance()->removeConversationHandler("B");
    });
    toB.reset();

    connect(b, handlerOn(b, "A"));
    ASSERT_EQ(cloudMessage("A", "B", sent->id)["status"], ChatMessage::kStatusReturnReceipt);
    EXPECT_EQ(storedMessage(a, sent->id)->status, ChatMessage::kStatusSent);

    // A's phone starts the engine again: no new message arrives, yet the receipt is read.
    startEngine(a, "A");
    auto again = handlerOn(a, "B");
    auto heard = record(a, again, {kChanged});
    connect(a, again);
    EXPECT_EQ(*heard, (std::vector<Heard>{{kChanged, sent->id, 250, "hi"}}));
    EXPECT_EQ(statusesOf(*again), std::vector<int32_t>{ChatMessage::kStatusReturnReceipt});
    EXPECT_EQ(storedMessage(a, sent->id)->status, ChatMessage::kStatusReturnReceipt);

    // Read once: the next start finds nothing new.
    startEngine(a, "A");
    auto third = handlerOn(a, "B");
    auto heardThird = record(a, third, {kChanged});
    connect(a, third);
    EXPECT_TRUE(heardThird->empty());
}

TEST_F(ChatConversationHandlerTest, AThousandReceiptsMissedCatchUpInOneReadAndInPartsThatHoldTheQueueBriefly) {
    const ChatTraceShown trace;  // what the engine did, read in its trace
    raiseAThousandWhileAway();

    platform::LogCapture log;
    auto toB = handlerOn(a, "B");
    auto heard = record(a, toB, {kChanged});
    onMain([&] { toB->connect(); });
    // The raises each main-queue task announces, and the messages each task reads, task by task.
    std::vector<size_t> perTask;
    size_t announced = 0;
    uint64_t readMost = 0;
    uint64_t readBefore = platform::workDone(platform::Work::CloudMessagesRead);
    ASSERT_TRUE(world.waitFor([&] {
        if (heard->size() != announced) perTask.push_back(heard->size() - announced);
        announced = heard->size();
        const uint64_t read = platform::workDone(platform::Work::CloudMessagesRead);
        readMost = std::max(readMost, read - readBefore);
        readBefore = read;
        return announced >= 999;
    }));
    world.drain();

    int reads = 0;
    int raises = 0;
    for (const auto& line : log.lines()) {
        reads += line.starts_with("Reading the statuses changed since") ? 1 : 0;
        raises += line.find("RETURNING messageId") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reads, 1);
    // No task raises more than a part's 100 messages: ten parts, each one store transaction; one more for
    // the newest message, which the listener delivers again.
    EXPECT_LE(*std::max_element(perTask.begin(), perTask.end()), 100u) << testing::PrintToString(perTask);
    EXPECT_GE(perTask.size(), 10u) << testing::PrintToString(perTask);
    EXPECT_EQ(raises, 11);
    // The task that delivers the thousand changes only keeps them: none reads more than a part's messages
    // (and the newest, which the listener delivers again).
    EXPECT_LE(readMost, 101u);
    EXPECT_EQ(keptStamp(a), 5999) << "one stamp kept, the latest";
    std::vector<ChatMessage> stored;
    onMain([&] { stored = ChatDB::getSharedInstance().getAllMessagesForConversation("B"); });
    ASSERT_EQ(stored.size(), 1000u);
    int received = 0;
    for (const auto& message : stored) received += message.status == ChatMessage::kStatusReturnReceipt ? 1 : 0;
    EXPECT_EQ(received, 999);
    EXPECT_EQ(storedMessage(a, "m1500")->status, ChatMessage::kStatusSent);
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>(40, ChatMessage::kStatusReturnReceipt));
}

// A's phone catches up a thousand receipts in parts; between two of them a newer change is heard live (B's
// phone received A's newest message); the application is killed before the remaining parts are in the
// store. The next start still reads every receipt: the live change's stamp was not kept ahead of them.
TEST_F(ChatConversationHandlerTest, AKillBetweenCatchUpPartsAfterALiveChangeLosesNoReceipt) {
    raiseAThousandWhileAway();
    storeOnA("newest", 9000, ChatMessage::kStatusSent);
    placeMessage("A", "B", "newest", 9000, ChatMessage::kStatusSent, "A");

    auto toB = handlerOn(a, "B");
    auto heard = record(a, toB, {kChanged});
    onMain([&] { toB->connect(); });
    ASSERT_TRUE(world.waitFor([&] { return heard->size() >= ChatConversationHandler::kStatusReadsPerPart; }));
    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/newest", {{"status", 250}, {"status_timestamp", 9500}}));
    ASSERT_TRUE(world.waitFor([&] { return toB->findMessageInMemoryById("newest")->status == 250; }));
    // Heard between two parts: most receipts still wait to be applied.
    ASSERT_LT(heard->size(), 500u);
    toB.reset();

    world.dropDevice("A");
    platform::Device& phone = world.device("A");
    startSession(phone, "A");
    startEngine(phone, "A");
    connect(phone, handlerOn(phone, "B"));

    EXPECT_EQ(storedStatusesOfTheThousand(phone), (std::map<int32_t, int>{{100, 1}, {250, 999}}));
    EXPECT_EQ(storedMessage(phone, "newest")->status, 250);
    EXPECT_EQ(keptStamp(phone), 9500);
}

TEST_F(ChatConversationHandlerTest, MessagesLeftSendingOrUploadingReadAsFailedInMemoryOnly) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {ChatMessage::kStatusSending, ChatMessage::kStatusFailed}, {ChatMessage::kStatusUploading, ChatMessage::kStatusFailed},
        {ChatMessage::kStatusSent, ChatMessage::kStatusSent}, {ChatMessage::kStatusReturnReceipt, ChatMessage::kStatusReturnReceipt},
        {ChatMessage::kStatusFailed, ChatMessage::kStatusFailed}};
    for (size_t i = 0; i < cases.size(); ++i) storeOnA(platform::format("s%@", {i}), 1000 + i, cases[i].first);
    auto toB = handlerOn(a, "B");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(toB->messages()[i].status, cases[i].second);
        EXPECT_EQ(storedMessage(a, platform::format("s%@", {i}))->status, cases[i].first);
    }
}

TEST_F(ChatConversationHandlerTest, ARestoredFailedMessageTheCloudHoldsAsSentTakesTheCloudsStatus) {
    storeOnA("m1", 5000, ChatMessage::kStatusSending);
    placeMessage("A", "B", "m1", 5000, ChatMessage::kStatusSent, "A");
    auto toB = handlerOn(a, "B");
    ASSERT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusFailed});
    auto heard = record(a, toB, {kAdded, kChanged});

    connect(a, toB);

    EXPECT_NE(std::find(heard->begin(), heard->end(), Heard{kChanged, "m1", 100, "text m1"}), heard->end());
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusSent});
    EXPECT_EQ(storedMessage(a, "m1")->status, ChatMessage::kStatusSent);
}

// The server took m1 but A's link dropped before its answer; m2 waits for the link; the application is
// killed. Started again online, m1 is not the newest held message, yet the cloud holds it at 100: the
// engine asks, and only m2, which never left the phone, stays failed.
TEST_F(ChatConversationHandlerTest, AMessageTheServerTookBeforeAKillTakesTheCloudsStatusThoughANewerOneFollows) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    sendText(toB, "preso");
    const std::string taken = *toB->messages().back().messageId;
    ASSERT_TRUE(world.waitFor([&] { return cloudMessage("A", "B", taken).is_object(); }));
    world.world().setReachable(a, false);
    world.drain();
    world.advance(1000);
    sendText(toB, "in attesa");
    const std::string waiting = *toB->messages().back().messageId;
    world.drain();
    ASSERT_EQ(storedMessage(a, taken)->status, ChatMessage::kStatusSending);
    toB.reset();

    // Killed: memory and the unsent write end, files stay.
    world.dropDevice("A");
    platform::Device& phone = world.device("A");
    startSession(phone, "A");
    startEngine(phone, "A");
    auto again = handlerOn(phone, "B");
    ASSERT_EQ(statusesOf(*again), (std::vector<int32_t>{ChatMessage::kStatusFailed, ChatMessage::kStatusFailed}));
    auto heard = record(phone, again, {kChanged});
    connect(phone, again);

    EXPECT_EQ(cloudMessage("A", "B", taken)["status"], 100);
    EXPECT_TRUE(cloudMessage("A", "B", waiting).is_null());
    EXPECT_EQ(statusesOf(*again), (std::vector<int32_t>{ChatMessage::kStatusSent, ChatMessage::kStatusFailed}));
    EXPECT_EQ(storedMessage(phone, taken)->status, ChatMessage::kStatusSent);
    EXPECT_EQ(storedMessage(phone, waiting)->status, ChatMessage::kStatusSending);
    EXPECT_EQ(*heard, (std::vector<Heard>{{kChanged, taken, 100, "preso"}}));
    // Later changes reach it as any other message's.
    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/" + taken, {{"status", 250}}));
    world.drain();
    EXPECT_EQ(storedMessage(phone, taken)->status, ChatMessage::kStatusReturnReceipt);
}

// A handler of an earlier session of this process still has a write out (its node, shown without a status,
// is no answer) when a new handler restores it, failed: the new one waits for the server's answer through a
// dispose and a connect again, though a newer message then keeps the listener of new messages from hearing
// it again and the catch-up stands past it.
TEST_F(ChatConversationHandlerTest, AWriteAnEarlierHandlerHasOutTakesTheCloudsStatusInTheNewOneThoughItPaused) {
    storeOnA("m0", 500, ChatMessage::kStatusSent);
    placeMessage("A", "B", "m0", 500, ChatMessage::kStatusReturnReceipt, "A");
    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/m0", {{"status_timestamp", 600}}));
    auto earlier = handlerOn(a, "B");
    connect(a, earlier);
    world.world().setReachable(a, false);
    world.drain();
    sendText(earlier, "in attesa");
    const std::string waiting = *earlier->messages().back().messageId;
    world.drain();

    std::shared_ptr<ChatConversationHandler> later;
    onMain([&] {
        later = ChatConversationHandler::initWithRecipient("B", "B Name");
        later->restoreMessagesFromDB();
    });
    ASSERT_EQ(statusesOf(*later), (std::vector<int32_t>{ChatMessage::kStatusReturnReceipt, ChatMessage::kStatusFailed}));
    connect(a, later);
    EXPECT_EQ(statusesOf(*later), (std::vector<int32_t>{ChatMessage::kStatusReturnReceipt, ChatMessage::kStatusFailed}));
    onMain([&] { later->dispose(); });

    // The server takes it while the new handler listens to nothing; a newer message follows.
    world.world().setReachable(a, true);
    world.drain();
    ASSERT_EQ(cloudMessage("A", "B", waiting)["status"], 100);
    world.advance(1000);
    sendText(later, "dopo");
    world.drain();
    // A handler of a session in between hears both, so the point the listeners start from passes the first.
    std::shared_ptr<ChatConversationHandler> between;
    onMain([&] {
        between = ChatConversationHandler::initWithRecipient("B", "B Name");
        between->restoreMessagesFromDB();
    });
    connect(a, between);
    onMain([&] { between->dispose(); });

    connect(a, later);
    EXPECT_EQ(statusesOf(*later), (std::vector<int32_t>{ChatMessage::kStatusReturnReceipt, ChatMessage::kStatusSent,
                                                        ChatMessage::kStatusSent}));
}

TEST_F(ChatConversationHandlerTest, ChangedStatusesFollowTheirRules) {
    struct Case {
        int cloudStatus;
        int32_t expected;  // in memory and store; -100 is where the case starts
        bool announced;
    };
    // 300 is beyond 250: seen by the recipient, so received too.
    const std::vector<Case> cases = {{300, 300, true}, {200, -100, false}, {250, 250, true}, {50, 100, true}};
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    for (size_t i = 0; i < cases.size(); ++i) {
        placeMessage("A", "B", platform::format("c%@", {i}), 1000 + i, 100, "A");
    }
    world.drain();
    ASSERT_EQ(toB->messages().size(), cases.size());
    onMain([&] {
        for (const auto& message : toB->messages()) toB->updateMessageStatus(ChatMessage::kStatusFailed, message);
    });
    auto heard = record(a, toB, {kAdded, kChanged});

    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = platform::format("c%@", {i});
        ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/" + id, {{"status", cases[i].cloudStatus}}));
        world.drain();
        SCOPED_TRACE(cases[i].cloudStatus);
        EXPECT_EQ(toB->findMessageInMemoryById(id)->status, cases[i].expected);
        EXPECT_EQ(storedMessage(a, id)->status, cases[i].expected);
        const bool announced = !heard->empty() && heard->back().id == id;
        EXPECT_EQ(announced, cases[i].announced);
        if (announced) {
            EXPECT_EQ(heard->back(), (Heard{kChanged, id, cases[i].expected, "text " + id}));
        }
    }
    EXPECT_EQ(toB->messages().size(), cases.size());
}

TEST_F(ChatConversationHandlerTest, AChangedMessageTheStoreLacksIsInsertedAndAnnouncedAsAdded) {
    // An old message (before the added-listener's start) that the store never held.
    storeOnA("m9", 9000, ChatMessage::kStatusSent);
    placeMessage("A", "B", "m9", 9000, 100, "A");
    placeMessage("A", "B", "old", 10, 100, "B");
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto heard = record(a, toB, {kAdded, kChanged});

    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/old", {{"status", 250}}));
    world.drain();

    EXPECT_EQ(*heard, (std::vector<Heard>{{kAdded, "old", 250, "text old"}}));
    EXPECT_EQ(toB->messages().front().messageId, "old");
    EXPECT_EQ(storedMessage(a, "old")->status, 250);
}

TEST_F(ChatConversationHandlerTest, OnlyMessagesFromOthersGetTheReceiptWrittenBackInDirectsAndGroups) {
    struct Case {
        const char* name;
        std::string conversation;  // the node under users/A/messages
        std::string sender;
        int status;
        int cloudAfter;
    };
    const std::vector<Case> cases = {
        {"direct from B", "B", "B", 100, 200},
        {"direct from B already received", "B", "B", 250, 250},
        {"direct sent by A", "B", "A", 100, 100},
        {"group from B", "g1", "B", 100, 200},
        {"group from B already seen", "g1", "B", 300, 300},
        {"group sent by A", "g1", "A", 100, 100},
    };
    auto toB = handlerOn(a, "B");
    std::shared_ptr<ChatConversationHandler> group;
    onMain([&] { group = ChatManager::getInstance()->getConversationHandlerForGroup(ChatGroup("g1", "G")); });
    connect(a, toB);
    connect(a, group);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string path = "apps/chat/users/A/messages/" + c.conversation + "/r" + std::to_string(i);
        place(path, {{"type", "text"}, {"text", "t"}, {"sender", c.sender}, {"timestamp", 1000 + i}, {"status", c.status},
                     {"channel_type", c.conversation == "g1" ? "group" : "direct"}});
        world.drain();
        EXPECT_EQ(server().value(path + "/status"), c.cloudAfter) << c.name;
    }
    EXPECT_EQ(toB->messages().size(), 3u);
    EXPECT_EQ(group->messages().size(), 3u);
}

TEST_F(ChatConversationHandlerTest, InvalidSnapshotsAreDroppedWithoutAnEvent) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto heard = record(a, toB, {kAdded, kChanged});
    const std::vector<nlohmann::json> shapes = {
        "just text", 42, nlohmann::json::array({1, 2}),
        {{"type", "text"}, {"text", "no sender"}, {"timestamp", 5}},
        {{"type", "text"}, {"text", "t"}, {"sender", "B"}, {"timestamp", "soon"}},
        {{"type", 7}, {"text", "t"}, {"sender", "B"}, {"timestamp", 5}},
    };
    for (size_t i = 0; i < shapes.size(); ++i) place("apps/chat/users/A/messages/B/bad" + std::to_string(i), shapes[i]);
    world.drain();
    // Changed into another wrong shape.
    place("apps/chat/users/A/messages/B/bad3", {{"type", "text"}, {"status", 250}});
    world.drain();
    EXPECT_TRUE(heard->empty());
    EXPECT_TRUE(toB->messages().empty());
    // A page back before a message held afterwards reads the same nodes again, and drops them as well.
    place("apps/chat/users/A/messages/B/good", {{"type", "text"}, {"text", "t"}, {"sender", "B"}, {"timestamp", 10}});
    world.drain();
    ASSERT_EQ(toB->messages().size(), 1u);
    std::optional<size_t> older;
    onMain([&] { toB->loadOlderMessages([&](size_t added) { older = added; }); });
    world.drain();
    EXPECT_EQ(older, 0u);
    EXPECT_EQ(toB->messages().size(), 1u);
}

TEST_F(ChatConversationHandlerTest, DisposeEndsBothListenersAndObserversAndAConnectResumes) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    placeMessage("A", "B", "m1", 1000, 100, "A");
    world.drain();
    auto heard = record(a, toB, {kAdded, kChanged});
    onMain([&] { toB->dispose(); });
    EXPECT_FALSE(toB->connected());

    placeMessage("A", "B", "m2", 2000, 100, "A");
    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/m1", {{"status", 250}}));
    world.drain();
    EXPECT_TRUE(heard->empty());
    EXPECT_EQ(idsOf(*toB), std::vector<std::string>{"m1"});
    EXPECT_EQ(storedMessage(a, "m1")->status, 100);

    auto again = record(a, toB, {kAdded});
    connect(a, toB);
    EXPECT_EQ(idsOf(*toB), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(again->size(), 2u) << "the newest held, m1, comes again, then m2";
}

// A sends two messages offline, leaves the conversation and opens it again before the link is back: its own
// messages, still on their way, are the backend's to settle, and the link back leaves both sent.
TEST_F(ChatConversationHandlerTest, OwnMessagesSentOfflineAndOpenedAgainAreLeftSent) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    setLink(a, false);
    onMain([&] { toB->sendTextMessage("one", nullptr); });
    world.advance(1000);
    onMain([&] { toB->sendTextMessage("two", nullptr); });
    world.drain();
    onMain([&] { toB->dispose(); });
    connect(a, toB);
    setLink(a, true);
    world.drain();
    ASSERT_EQ(toB->messages().size(), 2u);
    for (const auto& message : toB->messages()) {
        EXPECT_EQ(serverValue("apps/chat/users/A/messages/B/" + message.messageId.value_or("") + "/status"), 100)
            << message.text.value_or("");
    }
}

// A screen connects the handler it shares with the manager whenever it subscribes: a handler already
// connected listens as it did, and each message and change is announced once.
TEST_F(ChatConversationHandlerTest, ConnectingAConnectedHandlerAgainAnnouncesEachMessageAndChangeOnce) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    connect(a, toB);
    auto heard = record(a, toB, {kAdded, kChanged});

    placeMessage("A", "B", "m1", 1000, 100, "A");
    world.drain();
    ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/m1", {{"status", 250}}));
    world.drain();

    EXPECT_EQ(*heard, (std::vector<Heard>{{kAdded, "m1", 100, "text m1"}, {kChanged, "m1", 250, "text m1"}}));
}

TEST_F(ChatConversationHandlerTest, AHandlerThatIsGoneIgnoresItsListenersAndStillAnswersItsCompletion) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    auto sent = sendText(toB, "bye");
    std::weak_ptr<ChatConversationHandler> weak = toB;
    onMain([&] { ChatManager::getInstance()->removeConversationHandler("B"); });
    toB.reset();
    EXPECT_TRUE(weak.expired());
    placeMessage("A", "B", "later", 99999999999999, 100, "B");
    world.drain();
    EXPECT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    // The server took it: the completion and the store say so, not "sending".
    EXPECT_EQ(sent->status, ChatMessage::kStatusSent);
    ASSERT_TRUE(storedMessage(a, sent->id));
    EXPECT_EQ(storedMessage(a, sent->id)->status, ChatMessage::kStatusSent);
    EXPECT_FALSE(storedMessage(a, "later")) << "the listeners of a handler that is gone store nothing";
}

// A send whose handler went away before the server answered reports what the server answered: a refusal
// fails with its error and the stored message says so; a store switched meanwhile to another member's
// file is left alone, even where that file holds a message of the same id.
TEST_F(ChatConversationHandlerTest, AGoneHandlersSendEndsAsTheServerAnsweredInItsOwnStoreOnly) {
    ASSERT_FALSE(server().setRules(nlohmann::json::parse(R"({"rules": {"apps": {"$t": {"users": {"$uid": {
        ".read": "auth != null && auth.uid == $uid", "messages": {".write": false}}}}}}})")));
    auto refused = handlerOn(a, "B");
    auto sentRefused = sendText(refused, "refused");
    onMain([&] { ChatManager::getInstance()->removeConversationHandler("B"); });
    refused.reset();
    world.drain();
    ASSERT_TRUE(sentRefused->answered);
    ASSERT_TRUE(sentRefused->error);
    EXPECT_EQ(sentRefused->error->code, static_cast<int64_t>(platform::cloud::DatabaseError::PermissionDenied));
    EXPECT_EQ(sentRefused->status, ChatMessage::kStatusFailed);
    EXPECT_EQ(storedMessage(a, sentRefused->id)->status, ChatMessage::kStatusFailed);

    loadChatRules();
    auto toB = handlerOn(a, "B");
    world.world().setReachable(a, false);
    world.drain();
    auto sent = sendText(toB, "while away");
    std::string id;
    onMain([&] { id = *toB->messages().back().messageId; });
    // Another member's session takes the Device's store; their file holds a copy of that message.
    onMain([&] {
        ChatManager::getInstance()->removeConversationHandler("B");
        ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("C"));
    });
    toB.reset();
    storeOnA(id, 1000, ChatMessage::kStatusReceived);
    world.world().setReachable(a, true);
    world.drain();
    ASSERT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    EXPECT_EQ(sent->status, ChatMessage::kStatusSent);
    EXPECT_EQ(storedMessage(a, id)->status, ChatMessage::kStatusReceived) << "C's copy keeps its own status";
}

TEST_F(ChatConversationHandlerTest, ARecipientIdThatIsNotOneKeyReachesNoOtherNode) {
    placeMessage("A", "B", "m1", 1000, 100, "B");
    for (const std::string id : {"", "B/m1", "..", "a.b"}) {
        SCOPED_TRACE(id);
        auto handler = handlerOn(a, id);
        auto heard = record(a, handler, {kAdded, kChanged});
        connect(a, handler);
        EXPECT_FALSE(handler->connected());
        // Asked for a page back, it answers from the store alone: nothing listens, so there is no node to read.
        std::vector<size_t> older;
        const auto askOlder = [&] {
            onMain([&] { handler->loadOlderMessages([&](size_t added) { older.push_back(added); }); });
            world.drain();
        };
        askOlder();
        auto sent = sendText(handler, "hi");
        world.drain();
        ASSERT_TRUE(sent->answered);
        ASSERT_TRUE(sent->error);
        EXPECT_EQ(sent->status, ChatMessage::kStatusFailed);
        EXPECT_EQ(*heard, (std::vector<Heard>{{kAdded, sent->id, 0, "hi"}, {kChanged, sent->id, -100, "hi"}}));
        askOlder();
        EXPECT_EQ(older, (std::vector<size_t>{0, 0})) << "holding nothing, then only the message just failed";
    }
    const auto messages = server().value("apps/chat/users/A/messages");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages["B"].size(), 1u) << messages.dump();
}

TEST_F(ChatConversationHandlerTest, WithoutASessionUserAHandlerListensToNothingAndSendsNothing) {
    onMain([] { ChatManager::getInstance()->loggedUser.reset(); });
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    EXPECT_FALSE(toB->connected());
    auto sent = sendText(toB, "hi");
    world.drain();
    ASSERT_TRUE(sent->answered);
    EXPECT_TRUE(sent->error);
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{ChatMessage::kStatusFailed});
    EXPECT_TRUE(server().value("apps/chat/users").is_null()) << server().value("apps/chat/users").dump();
}

TEST_F(ChatConversationHandlerTest, TheManagerCachesOneHandlerPerConversationIdInOneKeySpace) {
    storeOnA("m1", 1000, 100);
    auto manager = managerOn(a);
    auto toB = handlerOn(a, "B");
    EXPECT_EQ(toB->channel_type(), "direct");
    EXPECT_EQ(toB->recipientFullname(), "B Name");
    EXPECT_EQ(toB->senderId(), "A");
    EXPECT_FALSE(toB->connected()) << "the manager does not connect";
    std::shared_ptr<ChatConversationHandler> groupB;
    onMain([&] { groupB = manager->getConversationHandlerForGroup(ChatGroup("B", "A group named like B")); });
    EXPECT_EQ(groupB, toB);
    EXPECT_EQ(toB->messages().size(), 1u);

    onMain([&] { manager->removeConversationHandler("B"); });
    auto fresh = handlerOn(a, "B");
    EXPECT_NE(fresh, toB);
    onMain([&] { manager->addConversationHandler(toB); });
    EXPECT_EQ(handlerOn(a, "B"), toB);
    EXPECT_EQ(manager->handlers.size(), 1u);
}

TEST_F(ChatConversationHandlerTest, TheAnswerOfAWriteTheLinkLostAfterTheReceiptLeavesTheDoubleTick) {
    auto [toB, toA, heardA, heardB] = connectedPair();
    // The server takes A's write and A's link drops before the answer comes back; B receives the message.
    auto sent = sendText(toB, "answer lost");
    const std::string id = *toB->messages().back().messageId;
    ASSERT_TRUE(world.waitFor([&] { return cloudMessage("A", "B", id).is_object(); }));
    world.world().setReachable(a, false);
    world.drain();
    EXPECT_FALSE(sent->answered);
    ASSERT_EQ(cloudMessage("A", "B", id)["status"], 250);

    // The link returns with the change to 250 and the answer of the write.
    world.world().setReachable(a, true);
    world.drain();
    ASSERT_TRUE(sent->answered);
    EXPECT_FALSE(sent->error);
    EXPECT_EQ(sent->id, id);
    EXPECT_EQ(sent->status, 250);
    EXPECT_EQ(statusesOf(*toB), std::vector<int32_t>{250});
    EXPECT_EQ(storedMessage(a, id)->status, 250);
    std::vector<int32_t> announced;
    for (const auto& heard : *heardA) {
        if (heard.id == id) announced.push_back(heard.status);
    }
    EXPECT_TRUE(std::is_sorted(announced.begin(), announced.end())) << testing::PrintToString(announced);
    EXPECT_EQ(announced.back(), 250);
}

TEST_F(ChatConversationHandlerTest, AStatusOnlyGoesUpWhateverOrderTheCloudsChangesComeIn) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    placeMessage("A", "B", "m1", 1000, 100, "A");
    world.drain();
    auto heard = record(a, toB, {kAdded, kChanged});
    for (int cloud : {300, 250, 100}) {
        ASSERT_FALSE(server().update("apps/chat/users/A/messages/B/m1", {{"status", cloud}}));
        world.drain();
        SCOPED_TRACE(cloud);
        EXPECT_EQ(toB->findMessageInMemoryById("m1")->status, 300);
        EXPECT_EQ(storedMessage(a, "m1")->status, 300);
    }
    EXPECT_EQ(*heard, (std::vector<Heard>{{kChanged, "m1", 300, "text m1"}}));
    // A failure never replaces what the server took.
    onMain([&] { EXPECT_TRUE(ChatDB::getSharedInstance().raiseMessageStatuses({{"m1", ChatMessage::kStatusFailed}}).empty()); });
    EXPECT_EQ(storedMessage(a, "m1")->status, 300);
}

TEST_F(ChatConversationHandlerTest, OnlyTheBackendsStampsOnOwnMessagesMoveTheCatchUpOn) {
    const auto message = [](const std::string& sender, int status, int64_t stamp) {
        return nlohmann::json{{"type", "text"},  {"text", "t"},     {"sender", sender},         {"recipient", sender == "A" ? "B" : "A"},
                              {"timestamp", 1000}, {"status", status}, {"status_timestamp", stamp}, {"channel_type", "direct"}};
    };
    // Stamps far ahead, as an older or foreign writer left them: on B's message in A's copy, and on A's own
    // at a status no backend stamps.
    place("apps/chat/users/A/messages/B/f1", message("B", 100, 9'000'000'000'000'000));
    place("apps/chat/users/A/messages/B/f2", message("A", 100, 9'000'000'000'000'000));
    place("apps/chat/users/A/messages/B/m1", message("A", 250, 5000));
    storeOnA("m1", 1000, 100);
    storeOnA("m2", 1001, 100);
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    EXPECT_EQ(storedMessage(a, "m1")->status, 250);
    EXPECT_EQ(keptStamp(a), 5000);
    onMain([&] {
        toB->dispose();
        ChatManager::getInstance()->removeConversationHandler("B");
    });
    toB.reset();

    // While nothing listens, the backend raises m2.
    place("apps/chat/users/A/messages/B/m2", message("A", 300, 6000));
    auto again = handlerOn(a, "B");
    connect(a, again);
    EXPECT_EQ(storedMessage(a, "m2")->status, 300);
    EXPECT_EQ(again->findMessageInMemoryById("m2")->status, 300);
    // A reading moves the catch-up on as a receipt does: the next one reads from it, not again every
    // message read since the last receipt.
    EXPECT_EQ(keptStamp(a), 6000);
}

TEST_F(ChatConversationHandlerTest, TwoUsersOfOnePhoneKeepApartWhereTheirCatchUpsStand) {
    // "A_B" with "C", then "A" with "B_C": joined with one separator, both pairs would name one place.
    platform::Device& phone = world.device("P");
    const auto raisedWhileAway = [&](const std::string& user, const std::string& conversation, int64_t stamp) {
        place("apps/chat/users/" + user + "/messages/" + conversation + "/m-" + user,
              {{"type", "text"}, {"text", "t"}, {"sender", user}, {"recipient", conversation}, {"timestamp", 1000},
               {"status", 250}, {"status_timestamp", stamp}, {"channel_type", "direct"}});
    };
    const auto catchUp = [&](const std::string& user, const std::string& conversation) {
        startSession(phone, user);
        ChatMessage stored;
        stored.messageId = "m-" + user;
        stored.setConversationId(conversation);
        stored.sender = user;
        stored.recipient = conversation;
        stored.text = "t";
        stored.channel_type = ChatMessage::kChannelDirect;
        stored.date = 1000;
        stored.status = ChatMessage::kStatusSent;
        onMain(phone, [&] { ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(stored)); });
        connect(phone, handlerOn(phone, conversation));
        return storedMessage(phone, "m-" + user)->status;
    };
    raisedWhileAway("A_B", "C", 7000);
    EXPECT_EQ(catchUp("A_B", "C"), 250);
    raisedWhileAway("A", "B_C", 5000);
    EXPECT_EQ(catchUp("A", "B_C"), 250);
}

// A stamp steers the catch-up of every phone that trusts it: only the backend writes one.
TEST_F(ChatConversationHandlerTest, AStatusStampIsTheBackendsAloneAndReachesNoOtherCopy) {
    const auto writeOnA = [&](const std::string& path, const nlohmann::json& value) {
        std::optional<platform::OptionalError> answer;
        onMain([&] {
            platform::cloud::Database::of(a).reference("apps/chat/users/A/messages/B/" + path).setValue(
                value, [&answer](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) { answer = error; });
        });
        world.drain();
        EXPECT_TRUE(answer);
        return answer && *answer;
    };
    nlohmann::json stamped = {{"type", "text"}, {"text", "stamped"}, {"channel_type", "direct"}, {"timestamp", 1000},
                              {"status_timestamp", 9'000'000'000'000'000}};
    EXPECT_TRUE(writeOnA("m1", stamped)) << "refused";
    EXPECT_TRUE(server().value("apps/chat/users/A/messages/B/m1").is_null());

    auto toB = handlerOn(a, "B");
    connect(a, toB);
    connect(b, handlerOn(b, "A"));
    auto sent = sendText(toB, "plain");
    world.drain();
    const nlohmann::json raised = cloudMessage("A", "B", sent->id);
    ASSERT_EQ(raised["status"], 250);
    EXPECT_EQ(raised["status_timestamp"], world.world().nowMs());
    EXPECT_FALSE(cloudMessage("B", "A", sent->id).contains("status_timestamp"));
    EXPECT_TRUE(writeOnA(sent->id + "/status_timestamp", 9'000'000'000'000'000)) << "refused";
    // Written again whole, the message may keep the backend's stamp, never change it.
    EXPECT_FALSE(writeOnA(sent->id, raised));
    nlohmann::json moved = raised;
    moved["status_timestamp"] = 9'000'000'000'000'000;
    EXPECT_TRUE(writeOnA(sent->id, moved));

    // One stored before the rules refused it is cleared when the message goes out, and copied to nobody.
    stamped["sender_fullname"] = "A Name";
    place("apps/chat/users/A/messages/B/m2", stamped);
    platform::chat_backend::ChatMessageDelivery(world.world()).deliver("chat", "A", "B", "m2", true);
    EXPECT_FALSE(cloudMessage("A", "B", "m2").contains("status_timestamp"));
    ASSERT_TRUE(cloudMessage("B", "A", "m2").is_object());
    EXPECT_FALSE(cloudMessage("B", "A", "m2").contains("status_timestamp"));
}

TEST_F(ChatConversationHandlerTest, AnOwnMessageTheCloudDatesLaterLeavesEachMessageItPassedFoundByItsId) {
    // A's phone dated its message 1000; the cloud delivered it at 5000. Taking the cloud's date moves it past
    // B's two messages, and each must still be the one its id finds.
    storeOnA("m1", 1000, ChatMessage::kStatusSent);
    storeOnA("b2", 2000, ChatMessage::kStatusReceived, "B");
    storeOnA("b3", 3000, ChatMessage::kStatusReceived, "B");
    placeMessage("A", "B", "m1", 5000, ChatMessage::kStatusSent, "A");
    placeMessage("A", "B", "b2", 2000, ChatMessage::kStatusReceived, "B");
    placeMessage("A", "B", "b3", 3000, ChatMessage::kStatusReceived, "B");
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    ASSERT_EQ(idsOf(*toB), (std::vector<std::string>{"b2", "b3", "m1"}));

    // b2 read on another phone of A's: b2 alone turns seen.
    place("apps/chat/users/A/messages/B/b2/status", ChatMessage::kStatusSeen);
    world.drain();
    EXPECT_EQ(statusesOf(*toB), (std::vector<int32_t>{300, 200, 100}));
}

TEST_F(ChatConversationHandlerTest, AMessageWrittenOnAPhoneBehindTheCloudShowsAfterEveryHeldOne) {
    int64_t now = 0;
    onMain([&] { now = platform::Device::current().nowMs(); });
    // B's message as the cloud dated it, two minutes past what A's phone reads.
    placeMessage("A", "B", "b1", now + 120'000, ChatMessage::kStatusReceived, "B");
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    ASSERT_EQ(idsOf(*toB), std::vector<std::string>{"b1"});

    // Cut off, so that no cloud's date comes for it: it shows last as written.
    world.world().setReachable(a, false);
    world.drain();
    auto sent = sendText(toB, "after");
    world.drain();
    ASSERT_EQ(toB->messages().size(), 2u);
    EXPECT_EQ(toB->messages().front().messageId, "b1");
    EXPECT_EQ(toB->messages().back().text, "after");
}

}  // namespace
}  // namespace tandivo::chat::test
