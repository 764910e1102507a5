// Every message the cloud holds for A's conversation with B reaches A's store and A's screen, whatever A's
// phone did meanwhile: a write while cut off followed by a kill, an engine restart or the conversation let
// go, or a clock ahead of or behind the cloud's. B's phone never shows seen a message A never held.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/chat_ticks_fixture.h"
#include "tests/support/moved_clock.h"

namespace tandivo::chat::test {
namespace {

using tandivo::test::MovedClock;

class ChatNoMessageMissingTest : public ChatTicksFixture {
protected:
    // B writes text to A and it settles: the message's id.
    std::string sendFromB(const std::string& text) {
        if (!handlerBA_) {
            handlerBA_ = handlerOn(b, "A");
            connect(b, handlerBA_);
        }
        std::string id;
        onMain(b, [&] {
            handlerBA_->sendTextMessage(text, {});
            id = handlerBA_->messages().back().messageId.value_or("");
        });
        world.drain();
        return id;
    }

    // A writes text to B through its screen's handler: the message's id.
    std::string sendFromA(ChatMessagesVC& screen, const std::string& text) {
        std::string id;
        onMain(*sender, [&] {
            screen.conversationHandler()->sendTextMessage(text, {});
            id = screen.conversationHandler()->messages().back().messageId.value_or("");
        });
        world.drain();
        return id;
    }

    // A's phone killed and started again, its clock set as the case has it before the start: memory ends,
    // unsent writes among it; files stay.
    void killA(const std::optional<MovedClock>& clock = std::nullopt) {
        handlerAB.reset();
        onMain(*sender, [] {
            platform::ui::Application::current().mainWindow()->setRootViewController(
                platform::ui::ViewController::create<platform::ui::ViewController>());
        });
        world.dropDevice("A");
        sender = &world.device("A");
        if (clock) clock->beforeStart(*sender);
        startSession(*sender, "A");
        pinLocale(*sender, "en-GB", "Europe/Rome");
        startEngine(*sender, "A");
    }

    // The cloud's messages of A's copy of the conversation with B, oldest first by the cloud's time.
    std::vector<std::string> cloudOrder() {
        const auto copy = serverValue("apps/chat/users/A/messages/B");
        std::vector<std::pair<int64_t, std::string>> timed;
        for (const auto& [id, message] : copy.items()) timed.emplace_back(message.value("timestamp", int64_t{0}), id);
        std::sort(timed.begin(), timed.end());
        std::vector<std::string> ids;
        for (const auto& [time, id] : timed) ids.push_back(id);
        return ids;
    }

    // Every message of the cloud's copy is in A's store, held by A's screen in the cloud's order and shown
    // there; no message of B's stands seen on B's phone unless A holds it.
    void expectAllHeld(ChatMessagesVC& screen) {
        const auto cloud = cloudOrder();
        // A write that died with the phone is held too, shown as failed: the rest is the cloud's, in its order.
        std::vector<std::string> held;
        onMain(*sender, [&] {
            for (const auto& message : screen.conversationHandler()->messages()) {
                const std::string id = message.messageId.value_or("");
                if (std::find(cloud.begin(), cloud.end(), id) != cloud.end()) {
                    held.push_back(id);
                } else {
                    EXPECT_EQ(message.status, ChatMessage::kStatusFailed) << id << " held, not in the cloud";
                }
            }
        });
        EXPECT_EQ(held, cloud) << "A's screen holds the cloud's messages in the cloud's order";
        for (const auto& id : cloud) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(storedMessage(*sender, id)) << "A's store";
            EXPECT_TRUE(shownCell(*sender, screen, id)) << "A's screen";
        }
        const auto bs = serverValue("apps/chat/users/B/messages/A");
        for (const auto& [id, message] : bs.items()) {
            if (message.value("sender", "") != "B" || message.value("status", 0) != 300) continue;
            EXPECT_TRUE(storedMessage(*sender, id)) << id << " seen on B's phone, never held by A";
        }
    }

    std::shared_ptr<ChatConversationHandler> handlerBA_;
};

// How A's phone lets the conversation go after writing while cut off.
enum class End { Kill, Restart, LetGo };

class OfflineWriteThenEnd : public ChatNoMessageMissingTest, public ::testing::WithParamInterface<End> {};

TEST_P(OfflineWriteThenEnd, BsAnswerReachesAsStoreAndScreen) {
    auto screen = watch(std::nullopt);
    world.advance(1000);
    sendFromA(*screen, "ciao");
    world.advance(1000);
    sendFromB("ciao a te");
    // A's link drops; B answers; A writes, its write waiting for the link.
    world.world().setReachable(*sender, false);
    world.advance(1000);
    const std::string answer = sendFromB("ci sei?");
    world.advance(1000);
    sendFromA(*screen, "scritto senza linea");
    world.advance(1000);
    screen.reset();
    switch (GetParam()) {
        case End::Kill: killA(); break;
        case End::Restart:
            onMain(*sender, [] {
                platform::ui::Application::current().mainWindow()->setRootViewController(
                    platform::ui::ViewController::create<platform::ui::ViewController>());
            });
            startEngine(*sender, "A");
            break;
        case End::LetGo:
            onMain(*sender, [] {
                platform::ui::Application::current().mainWindow()->setRootViewController(
                    platform::ui::ViewController::create<platform::ui::ViewController>());
            });
            leave("B");
            break;
    }
    world.world().setReachable(*sender, true);
    world.advance(1000);
    screen = watch(std::nullopt);
    world.advance(1000);
    sendFromB("e adesso?");
    world.advance(1000);
    EXPECT_TRUE(storedMessage(*sender, answer)) << "B's answer while A was cut off";
    expectAllHeld(*screen);
    // A looked at the conversation: B's answer is seen on B's phone, as A held it.
    EXPECT_EQ(serverValue("apps/chat/users/B/messages/A/" + answer + "/status"), 300);
}

INSTANTIATE_TEST_SUITE_P(Ends, OfflineWriteThenEnd, ::testing::Values(End::Kill, End::Restart, End::LetGo),
                         [](const auto& info) {
                             return std::string(info.param == End::Kill      ? "Kill"
                                                : info.param == End::Restart ? "Restart"
                                                                             : "LetGo");
                         });

class ClockMoved : public ChatNoMessageMissingTest, public ::testing::WithParamInterface<MovedClock> {};

// A writes with its clock off the cloud's and lets the conversation go (closes it, or its phone is
// killed); B answers at once; A opens the conversation again.
TEST_P(ClockMoved, BsAnswerAfterAsWriteReachesAsStoreAndScreen) {
    const MovedClock& clock = GetParam();
    killA(clock);
    auto screen = watch(std::nullopt);
    clock.whileRunning(*sender);
    world.advance(1000);
    sendFromB("ciao");
    world.advance(1000);
    sendFromA(*screen, "ciao a te");
    // Closed as soon as the write settled.
    screen.reset();
    onMain(*sender, [] {
        platform::ui::Application::current().mainWindow()->setRootViewController(
            platform::ui::ViewController::create<platform::ui::ViewController>());
    });
    leave("B");
    world.advance(1000);
    const std::string answer = sendFromB("come stai?");
    world.advance(1000);
    screen = watch(std::nullopt);
    EXPECT_TRUE(storedMessage(*sender, answer)) << "B's answer after the conversation was let go";
    expectAllHeld(*screen);

    // The same after a kill: the conversation written to again, the phone killed at once.
    sendFromA(*screen, "tutto bene");
    screen.reset();
    killA(clock);
    clock.whileRunning(*sender);
    world.advance(1000);
    const std::string later = sendFromB("e tu?");
    world.advance(1000);
    screen = watch(std::nullopt);
    EXPECT_TRUE(storedMessage(*sender, later)) << "B's answer after a kill";
    expectAllHeld(*screen);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockMoved, ::testing::ValuesIn(tandivo::test::movedClocks()),
                         tandivo::test::movedClockName<::testing::TestParamInfo<MovedClock>>);

}  // namespace
}  // namespace tandivo::chat::test
