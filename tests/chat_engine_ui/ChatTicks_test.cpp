// The ticks of A's own messages as the cloud's history makes them: read from the list before any receipt,
// read by opening from a notification or modally from a host's contact screen, read again once a modal
// closed over the open conversation, and in a group of three.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/chat_ticks_fixture.h"
#include "tests/support/json.h"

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

// ---- a write answered to the handler before ----

using ChatWriteAnsweredEarlierTest = ChatTicksFixture;

// A writes while cut off and the engine starts again: the new screen shows the write as failed (nothing will
// finish it here). Once the link is back the answer reaches the handler of before, which raises the store
// alone, and the new handler hears the cloud's 100 after it: the screen shows the tick.
TEST_F(ChatWriteAnsweredEarlierTest, TheNewScreenShowsTheTickOfAWriteTheOldHandlerSent) {
    auto screen = watch(std::nullopt);
    world.world().setReachable(a, false);
    world.advance(1000);
    const std::string id = sendFromAToB("scritto senza linea");
    screen.reset();
    handlerAB.reset();
    onMain(a, [] {
        platform::ui::Application::current().mainWindow()->setRootViewController(
            platform::ui::ViewController::create<platform::ui::ViewController>());
    });
    startEngine(a, "A");
    screen = watch(std::nullopt);
    ASSERT_EQ(heldStatus(a, screen->conversationHandler(), id), ChatMessage::kStatusFailed);

    world.world().setReachable(a, true);
    world.drain();
    world.advance(ChatMessagesVC::kRenderThrottleMs);
    EXPECT_EQ(cloudStatus("B", id), 100);
    EXPECT_EQ(storedMessage(a, id)->status, 100);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 100);
    EXPECT_EQ(shownTicks(a, *screen, id), 1);
}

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

// B signs out with A's conversation on screen, by either road, and the host then leaves it (back to the list,
// or the modal closed): the stopped session's list is gone, so what A writes meanwhile waits unread, and the
// next session reads it as B opens the conversation again.
TEST_F(ChatOpenedElsewhereTest, AConversationLeftAfterASignOutWaitsUnreadTillTheNextSessionOpensIt) {
    for (const Road road : {Road::Contact, Road::Modal}) {
        SCOPED_TRACE(road == Road::Contact ? "pushed from the list" : "presented over the other tab");
        openAndStay(b, std::nullopt, "A", road);
        onMain(b, [&] { ChatManager::getInstance()->dispose(); });
        world.drain();
        backToTheList(b);

        const std::string id = sendFromAToB("ci sei ancora?");
        EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);
        EXPECT_EQ(cloudStatus("B", id), 100);

        startEngine(b, "B");
        openAndStay(b, std::nullopt, "A");
        EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
        EXPECT_EQ(cloudStatus("B", id), 300);
        EXPECT_EQ(storedMessage(a, id)->status, 300);
        EXPECT_EQ(heldStatus(a, handlerAB, id), 300);
        backToTheList(b);
    }
}

// ---- a group of three ----

// The group "Team" of A, B and C, its screen on A's phone, and A's messages to it.
class ChatGroupTicksTest : public ChatTicksFixture {
protected:
    std::string team;
    std::shared_ptr<ChatMessagesVC> screen;

    void SetUp() override {
        ChatTicksFixture::SetUp();
        team = createTeam();
        screen = watch(team);
    }
    void TearDown() override {
        screen.reset();
        ChatTicksFixture::TearDown();
    }

    // A writes to the group; the message's id once the write has settled.
    std::string sendToTheTeam(const std::string& text) {
        onMain([&] { screen->conversationHandler()->sendTextMessage(text, {}); });
        world.drain();
        return newestId(screen->conversationHandler());
    }
};

TEST_F(ChatGroupTicksTest, TwoTicksOnceEveryMemberHasReceivedAndStillTwoOnceEveryMemberHasRead) {
    const std::string id = sendToTheTeam("riunione alle 10");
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

// C, taken out of the group, still opens it from its list: a reading while out counts for nothing, so once
// back in the group C's copy keeps A's message received, not read, after B reads, till C reads as a member.
TEST_F(ChatGroupTicksTest, AReadingWhileTakenOutCountsForNothingOnceBackInTheGroup) {
    const std::string id = sendToTheTeam("riunione alle 10");
    receiveOn(b, team, "B");
    receiveOn(c, team, "C");
    ASSERT_EQ(cloudStatus(team, id), 250);
    const auto changeMembers = [&](bool add) {
        const auto group = groupOn(a, team);
        ASSERT_TRUE(group);
        onMain(a, [&] {
            const auto done = [](const platform::OptionalError& error) { EXPECT_FALSE(error); };
            if (add) {
                ChatManager::getInstance()->addMember("C", *group, done);
            } else {
                ChatManager::getInstance()->removeMember("C", *group, done);
            }
        });
        world.drain();
    };
    const std::string copyOfC = "apps/chat/users/C/messages/" + team + "/" + id + "/status";

    changeMembers(false);
    readFromTheList(c, team);
    EXPECT_EQ(serverValue(copyOfC), 200);
    changeMembers(true);
    readFromTheList(b, team);
    EXPECT_EQ(cloudStatus(team, id), 250);
    EXPECT_EQ(storedMessage(a, id)->status, 250);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 250);

    // C's row was read while out: C reads as a member once A's next message marks it unread again.
    sendToTheTeam("ci siete?");
    readFromTheList(c, team);
    EXPECT_EQ(serverValue(copyOfC), 300);
    EXPECT_EQ(cloudStatus(team, id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 300);
}

}  // namespace
}  // namespace tandivo::chat::test
