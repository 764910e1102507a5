// The ticks of A's own messages as the cloud's history makes them: read from the list before any receipt,
// read by opening from a notification or modally from a host's contact screen, read again once a modal
// closed over the open conversation, and in a group of three.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/chat_ticks_fixture.h"

namespace tandivo::chat::test {
namespace {

// ---- read from the list before any receipt ----

class ChatReadFromTheListTest : public ChatTicksFixture, public ::testing::WithParamInterface<SenderMode> {};

TEST_P(ChatReadFromTheListTest, AMessageReadBeforeItsReceiptShowsTheDoubleTickOnTheSendersPhone) {
    const SenderMode mode = GetParam();
    std::shared_ptr<ChatMessagesVC> screen;
    if (mode == SenderMode::Watching) screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    if (mode == SenderMode::Away) {
        leave("B");
        handlerAB.reset();
    }
    // B has not opened the conversation in this session: nothing on B's phone has marked it received.
    ASSERT_EQ(cloudStatus("B", id), 100);

    readFromTheList(b, "A");

    // Seen first, so the receipt B's screen writes afterwards raises nothing.
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(serverValue("apps/chat/users/B/messages/A/" + id + "/status"), 200);
    if (!screen) screen = watch(std::nullopt);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);
}

INSTANTIATE_TEST_SUITE_P(SenderModes, ChatReadFromTheListTest,
                         ::testing::Values(SenderMode::Away, SenderMode::Running, SenderMode::Watching),
                         [](const auto& named) { return std::string(nameOf(named.param)); });

// ---- opened from a notification ----

using ChatOpenedElsewhereTest = ChatTicksFixture;

TEST_F(ChatOpenedElsewhereTest, AConversationOpenedFromANotificationIsReadAsItOpens) {
    auto screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    receiveOn(b, std::nullopt, "A");
    ASSERT_EQ(cloudStatus("B", id), 250);
    ASSERT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);

    // Nothing else arrives: only the opening can read it.
    openAndStay(b, std::nullopt, "A");

    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);
}

TEST_F(ChatOpenedElsewhereTest, AConversationOpenedModallyFromAHostsContactScreenIsReadAsItOpensAndLeftUnreadOnceClosed) {
    auto screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    receiveOn(b, std::nullopt, "A");
    ASSERT_EQ(cloudStatus("B", id), 250);

    // B's host shows its own contact screen, never the chat list, and opens the conversation from it.
    std::shared_ptr<platform::ui::ViewController> contacts;
    onMain(b, [&] {
        contacts = platform::ui::ViewController::create<platform::ui::ViewController>();
        contacts->setTitle("Contatti");
        platform::ui::Application::current().mainWindow()->setRootViewController(contacts);
    });
    world.drain();
    onMain(b, [&] {
        ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(ChatUser("A", "A Name"), *contacts,
                                                                           std::nullopt, [] {});
    });
    world.drain();

    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);

    // Closed: what comes next is B's to read later.
    onMain(b, [&] { contacts->dismiss(false); });
    world.drain();
    const std::string next = sendFromAToB("e adesso?");
    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);
    EXPECT_EQ(cloudStatus("B", next), 250);
    EXPECT_EQ(shownTicks(a, *screen, next), 2);
}

// B reads A in the chat tab, looks at another tab, opens a conversation modally over it (A's own, or C's),
// closes it and is back on A's: A's next message is read as it arrives, as before the modal.
TEST_F(ChatOpenedElsewhereTest, AConversationOpenUnderAModalClosedOverAnotherTabIsReadAgain) {
    for (const std::string modal : {"A", "C"}) {
        SCOPED_TRACE("a modal of " + modal + "'s conversation");
        openAndStay(b, std::nullopt, "A");
        lookElsewhereAndBack(b, modal);

        const std::string id = sendFromAToB("sei ancora qui?");
        EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
        EXPECT_EQ(cloudStatus("B", id), 300);
        EXPECT_EQ(storedMessage(a, id)->status, 300);
        EXPECT_EQ(heldStatus(a, handlerAB, id), 300);
        backToTheList(b);
    }
}

// B reads A in the chat tab and looks at another tab: A's conversation is out of sight, so what A writes
// meanwhile waits unread, and is read once the chat tab shows the conversation again.
TEST_F(ChatOpenedElsewhereTest, AConversationOutOfSightUnderAnotherTabIsLeftUnreadTillItShowsAgain) {
    openAndStay(b, std::nullopt, "A");
    auto hostTabs = tabsOn_[&b];
    onMain(b, [&] { hostTabs->setSelectedIndex(kOtherTab); });
    world.drain();

    const std::string id = sendFromAToB("sei ancora qui?");
    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);
    EXPECT_EQ(cloudStatus("B", id), 250);
    EXPECT_EQ(storedMessage(a, id)->status, 250);
    EXPECT_EQ(heldStatus(a, handlerAB, id), 250);

    onMain(b, [&] { hostTabs->setSelectedIndex(kChatTab); });
    world.drain();
    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, handlerAB, id), 300);
}

// ---- a group of three ----

using ChatGroupTicksTest = ChatTicksFixture;

TEST_F(ChatGroupTicksTest, TwoTicksOnceEveryMemberHasReceivedAndStillTwoOnceEveryMemberHasRead) {
    const std::string team = createTeam();
    auto screen = watch(team);
    onMain([&] { screen->conversationHandler()->sendTextMessage("riunione alle 10", {}); });
    world.drain();
    const std::string id = newestId(screen->conversationHandler());
    const auto expectOnA = [&](int32_t status, int ticks) {
        EXPECT_EQ(cloudStatus(team, id), status);
        EXPECT_EQ(storedMessage(a, id)->status, status);
        EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), status);
        EXPECT_EQ(shownTicks(a, *screen, id), ticks);
    };
    expectOnA(100, 1);

    // B reads; C has not even received it: one tick still.
    readFromTheList(b, team);
    EXPECT_EQ(serverValue("apps/chat/users/B/messages/" + team + "/" + id + "/status"), 300);
    expectOnA(100, 1);

    // C's phone receives it: every member has.
    receiveOn(c, team, "C");
    EXPECT_EQ(serverValue("apps/chat/users/C/messages/" + team + "/" + id + "/status"), 200);
    expectOnA(250, 2);

    // Then C reads: every member has read.
    readFromTheList(c, team);
    expectOnA(300, 2);
}

}  // namespace
}  // namespace tandivo::chat::test
