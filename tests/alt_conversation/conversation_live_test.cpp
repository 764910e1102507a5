// Two members chatting on their own phones through the conversation screen: the header, a text sent by
// taps, the delivery marks as the cloud and the other screen answer, messages arriving in bursts and
// while the screen is covered.
#include <algorithm>

#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/label.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using platform::ui::Label;

TEST_F(ConversationScreenTest, OneToOneHeaderSendAndTicks) {
    shareOneToOne();
    OpenedConversation a = open("A");
    EXPECT_EQ(a.robot->find<Label>("titleUp")->text(), "Bruno Bianchi");
    EXPECT_EQ(a.robot->find<Label>("titleDetails")->text().rfind("Ultimo accesso:", 0), 0u)
        << a.robot->find<Label>("titleDetails")->text();
    EXPECT_TRUE(a.robot->find("titleCentered")->hidden());
    EXPECT_TRUE(a.texts().empty());

    a.send("hello");
    EXPECT_EQ(a.panel()->inputField()->text(), "");
    EXPECT_TRUE(a.panel()->sendButton()->hidden());
    EXPECT_FALSE(a.panel()->micButton()->hidden());
    ASSERT_EQ(a.texts(), std::vector<std::string>{"hello"});
    EXPECT_EQ(a.marks(0), "1");
    snapshots_.snapshot(*a.robot, "alt-conversation-a-sent.png");

    OpenedConversation b = open("B");
    ASSERT_EQ(b.texts(), std::vector<std::string>{"hello"});
    EXPECT_EQ(b.senderLine(0), "");
    EXPECT_EQ(b.marks(0), "none");
    EXPECT_EQ(a.marks(0), "2");
    snapshots_.snapshot(*a.robot, "alt-conversation-a-read.png");
    snapshots_.snapshot(*b.robot, "alt-conversation-b.png");
}

TEST_F(ConversationScreenTest, BurstWhileNewerRequestRunsShowsEachOnceInOrder) {
    shareOneToOne();
    OpenedConversation a = open("A");
    a.send("from ana");
    world_.advance(1000);
    use("B");
    // Sent together, so their events reach A's screen while the request of the first one still runs.
    phone().runAsMain([&] {
        for (int i = 1; i <= 5; ++i) messages().sendMessageText("burst " + std::to_string(i), kChat, {});
    });
    world_.drain();
    EXPECT_EQ(a.texts(), (std::vector<std::string>{"burst 5", "burst 4", "burst 3", "burst 2", "burst 1", "from ana"}));
}

// Both of B's texts are stamped in one server millisecond (the clock does not move between them).
TEST_F(ConversationScreenTest, TwoMessagesOfOneMillisecondBothShow) {
    shareOneToOne();
    OpenedConversation a = open("A");
    use("B");
    const std::string first = sendText("first");
    const std::string second = sendText("second");
    const std::string messages = std::string("conversations/") + kChat + "/messages/";
    ASSERT_EQ(cloud(messages + first + "/details/timestamp_creation"),
              cloud(messages + second + "/details/timestamp_creation"));
    world_.advance(100);
    std::vector<std::string> shown = a.texts();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ConversationScreenTest, CoveredScreenCatchesUpOnReturn) {
    shareOneToOne();
    OpenedConversation a = open("A");
    a.send("are you there?");
    world_.advance(1000);
    OpenedConversation b = open("B");
    // B's screen read the message; A covers its screen and B closes theirs and writes twice.
    use("A");
    a.stack->push([] { return platform::ui::ViewController::create<platform::ui::ViewController>(); });
    use("B");
    b.robot->onMain([&] { b.stack->navigation->pop(false); });
    world_.drain();
    sendText("yes");
    world_.advance(1000);
    sendText("here");
    use("A");
    a.robot->onMain([&] { a.stack->navigation->pop(false); });
    world_.drain();
    EXPECT_EQ(a.texts(), (std::vector<std::string>{"here", "yes", "are you there?"}));
    EXPECT_EQ(a.marks(2), "2");
}

// Sixty of Ana's texts stored (sent, Bruno's receipt pending), three to each millisecond, listed after two
// older pages. Bruno's receipt for each of these reaches its own row, wherever it is listed and among those
// of its millisecond; the rows keep their places and the others their single tick.
TEST_F(ConversationScreenTest, AReceiptReachesItsRowWhereverTheMessageIsListed) {
    shareOneToOne();
    use("A");
    for (int n = 0; n < 60; ++n) {
        MyTD_Message message = newMessage(kChat, "1_V_1", "a" + std::to_string(n), {bob_});
        message.details.messageId = (n < 10 ? "a0" : "a") + std::to_string(n);
        message.details.timestamp_creation = 1'000'000 + (n / 3) * 1000;
        messageTable().insertUpdateMessage(message);
        messageTable().insertUpdateMessageWithNewStatus(message.details.messageId, "SENT");
    }
    OpenedConversation a = open("A");
    for (int page = 0; page < 2; ++page) {
        a.robot->onMain([&] { a.screen->fetchPreviousMessages(); });
        world_.drain();
    }
    ASSERT_EQ(a.messages().size(), 60u);
    struct Case {
        std::string messageId;
        int item;  // newest first: a59 at 0, a00 at 59
    };
    const Case cases[] = {{"a59", 0}, {"a57", 2}, {"a58", 1}, {"a31", 28}, {"a01", 58}, {"a00", 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageId);
        EXPECT_EQ(a.marks(c.item), "1");
        a.robot->onMain([&] {
            messageTable().insertUpdateMessageRecipient(c.messageId, bob_, {{"userId", bob_}, {"status", "READ"}});
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS,
                {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat}, {MyTD_EVENT_USERINFO_MESSAGE_ID, c.messageId}});
        });
        world_.drain();
        EXPECT_EQ(a.marks(c.item), "2");
        EXPECT_EQ(a.messages().at(static_cast<size_t>(c.item)).details.messageId, c.messageId);
    }
    EXPECT_EQ(a.marks(3), "1");
    EXPECT_EQ(a.marks(57), "1");
}

}  // namespace
}  // namespace tandivo::test
