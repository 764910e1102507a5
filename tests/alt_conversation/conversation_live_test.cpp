// Two members chatting on their own phones through the conversation screen: the header, a text sent by
// taps, the delivery marks as the cloud and the other screen answer, messages arriving in bursts and
// while the screen is covered.
#include <algorithm>

#include "platform/ui/label.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"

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

}  // namespace
}  // namespace tandivo::test
