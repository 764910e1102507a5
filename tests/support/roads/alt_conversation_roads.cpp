// The alternative conversation screen's roads: Ana on phone "A" and Bruno on phone "B" share the one-to-one
// "chat1", Ana's screen showing as many of its messages as the history, paged back to the oldest.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "alt_conversation/TGBaseMessageCellLayout.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"
#include "shell/RootBadges.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/roads/store_indexes.h"
#include "tests/support/roads/stored_history.h"

namespace tandivo::test {
namespace {

// Walks a fault could add to the screen's roads, each reading what grows with the history without a count
// of its own.
constexpr const char* kShownListCopied = "the screen's shown messages copied whole";
constexpr const char* kConversationReadWhole = "the conversation's messages read whole from the store";

// Ana's screen listing the history: her own first message, the oldest, then Bruno's (every one read).
class AltScreenScene : public ConversationScreenTest, public RoadScene {
public:
    explicit AltScreenScene(int history) {
        SetUp();
        shareOneToOne();
        use("A");
        // Made from one message of the chat: each made anew looks the member up again.
        const MyTD_Message ofChat = newMessage(kChat, "1_V_1", "");
        messageTable().insertUpdateMessage(messageOf(ofChat, kOwnFirst, ana_, 100'000));
        std::vector<MyTD_Message> fromBruno;
        for (int n = 1; n < history; ++n) {
            fromBruno.push_back(messageOf(ofChat, "m" + std::to_string(100'000 + n), bob_, 100'000 + n * 1000));
        }
        storeReadMessages(fromBruno);
        opened_ = open("A");
        // Ana's unread counters and badges, as a signed-in application's root starts them.
        opened_->robot->onMain([] { RootBadges::startCounters(); });
        world_.drain();
        while (listed() < static_cast<size_t>(history)) {
            const size_t before = listed();
            opened_->robot->onMain([&] { opened_->screen->fetchPreviousMessages(); });
            world_.drain();
            if (listed() == before) break;
        }
        EXPECT_EQ(listed(), static_cast<size_t>(history));
    }
    void TestBody() override {}

    void walk() override {
        road();
        world_.drain();
        for (const auto& seeded : seeded_) opened_->robot->onMain([&] { seededWalk(seeded); });
        world_.drain();
    }

    // The walks over the history, and every index of Ana's store dropped.
    std::vector<std::string> seedableWalks() const override {
        return withIndexesDropped({kShownListCopied, kConversationReadWhole}, anasStore());
    }
    void seedWalk(const std::string& name) override {
        if (!seededIndexDropped(anasStore(), name)) seeded_.push_back(name);
    }
    void forgetLog() override { log_.clear(); }

protected:
    static constexpr const char* kOwnFirst = "own-first";

    // The measured part of the road, on Ana's phone.
    virtual void road() = 0;

    // Bruno's receipt for Ana's first message stored on her phone, as its listener stores it.
    void bobReadsOwnFirst() {
        opened_->robot->onMain([&] {
            messageTable().insertUpdateMessageRecipient(kOwnFirst, bob_, {{"userId", bob_}, {"status", "READ"}});
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS,
                {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat}, {MyTD_EVENT_USERINFO_MESSAGE_ID, kOwnFirst}});
        });
    }

    std::optional<OpenedConversation> opened_;

private:
    std::filesystem::path anasStore() const {
        std::filesystem::path file;
        opened_->robot->onMain([&] { file = MyTandivo::coreDataManager().persistentStoreCoordinator().file(); });
        return file;
    }

    // ofChat, made by newMessage for the chat, as the message of that id and text "t<id>".
    static MyTD_Message messageOf(MyTD_Message message, const std::string& id, const std::string& sender, int64_t created) {
        message.details.text = "t" + id;
        message.details.messageId = id;
        message.details.senderId = sender;
        message.details.timestamp_creation = created;
        return message;
    }

    size_t listed() {
        size_t count = 0;
        opened_->robot->onMain([&] { count = opened_->screen->layouts().size(); });
        return count;
    }

    void seededWalk(const std::string& name) {
        if (name == kShownListCopied) {
            opened_->screen->getAllMessagesShown();
        } else if (name == kConversationReadWhole) {
            messageTable().getMessagesForConversation(kChat, "TEXT");
        }
    }

    std::vector<std::string> seeded_;
};

// Bruno's phone reads Ana's first message, far up the list: its receipt comes to her screen.
class ReceiptFarUp : public AltScreenScene {
public:
    using AltScreenScene::AltScreenScene;
    void road() override { bobReadsOwnFirst(); }
};

// Bruno's new message arrives while Ana's screen lists the history.
class ArrivalOnAltScreen : public AltScreenScene {
public:
    using AltScreenScene::AltScreenScene;
    void road() override {
        opened_->robot->onMain([&] {
            MyTD_Message message = newMessage(kChat, "1_V_1", "tarriving");
            message.details.messageId = "arriving";
            message.details.senderId = bob_;
            message.details.timestamp_creation = 90'000'000;
            messageTable().insertUpdateMessage(message);
            messageTable().insertUpdateMessageWithNewStatus("arriving", "READ");
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED,
                {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat}, {MyTD_EVENT_USERINFO_MESSAGE_ID, "arriving"}});
        });
    }
};

// A screen covers Ana's while Bruno's phone reads her first message; she comes back to the list.
class ReceiptWhileCovered : public AltScreenScene {
public:
    explicit ReceiptWhileCovered(int history) : AltScreenScene(history) {
        opened_->stack->push([] { return platform::ui::ViewController::create<platform::ui::ViewController>(); });
        world_.drain();
    }
    void road() override {
        bobReadsOwnFirst();
        world_.drain();
        opened_->robot->onMain([&] { opened_->stack->navigation->pop(false); });
        world_.drain();
        // Her first message, the oldest listed, shows Bruno's reading.
        opened_->robot->onMain([&] {
            const auto oldest = std::dynamic_pointer_cast<TGBaseMessageCellLayout>(opened_->screen->layouts().back());
            ASSERT_TRUE(oldest);
            EXPECT_EQ(oldest->mytd_message().details.messageId, kOwnFirst);
            EXPECT_TRUE(oldest->mytd_message().isReadByAll());
        });
    }
};

}  // namespace

std::vector<MemberRoad> altConversationRoads() {
    return {sceneRoad<ArrivalOnAltScreen>("alternative screen: a message arrives on A's screen"),
            sceneRoad<ReceiptFarUp>("alternative screen: a receipt on A's message far up the list"),
            sceneRoad<ReceiptWhileCovered>("alternative screen: A comes back to the list after a receipt came")};
}

}  // namespace tandivo::test
