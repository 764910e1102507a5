// What one arriving message costs the screen, with 50 and with 5,000 messages shown: the newer page it asks
// for is bounded by the newest shown message alone. Counted are the shown messages the arrival reads back
// from the list's rows and those it hands to the page's bound, so a walk of the list shows whether or not
// the walking code counts itself.
#include <cstdint>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/work_count.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"

namespace tandivo::test {
namespace {

class ConversationArrivalCostTest : public ConversationScreenTest {
protected:
    // Bob's text stored on ana's phone, read, created at that time.
    void storeFromBob(const std::string& id, int64_t created) {
        MyTD_Message message = newMessage(kChat, "1_V_1", "t" + id);
        message.details.messageId = id;
        message.details.senderId = bob_;
        message.details.timestamp_creation = created;
        messageTable().insertUpdateMessage(message);
        messageTable().insertUpdateMessageWithNewStatus(id, "READ");
    }

    static size_t listed(OpenedConversation& opened) {
        size_t count = 0;
        opened.robot->onMain([&] { count = opened.screen->getAllMessagesShown().size(); });
        return count;
    }

    // Older pages until the list holds that many.
    void pageBackTo(OpenedConversation& opened, size_t shown) {
        while (listed(opened) < shown) {
            const size_t before = listed(opened);
            opened.robot->onMain([&] { opened.screen->fetchPreviousMessages(); });
            world_.drain();
            if (listed(opened) == before) break;
        }
        ASSERT_EQ(listed(opened), shown);
    }

    // The shown messages read back and handed over while one of bob's messages arrives.
    uint64_t arrivalWork(OpenedConversation& opened, const std::string& id, int64_t created) {
        storeFromBob(id, created);
        const size_t before = listed(opened);
        const auto work = [] {
            return platform::workDone(platform::Work::ShownMessagesRead) +
                   platform::workDone(platform::Work::ShownMessagesBounded);
        };
        const uint64_t start = work();
        opened.robot->onMain([&] {
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat}, {MyTD_EVENT_USERINFO_MESSAGE_ID, id}});
        });
        world_.drain();
        const uint64_t done = work() - start;
        EXPECT_EQ(listed(opened), before + 1) << "the arriving message is listed once";
        return done;
    }
};

// The same screen measured twice: with 50 shown, then paged back to 5,000 (and the first arrival) shown. A
// copy of the list, or a walk of it, reads thousands of messages at the larger size.
TEST_F(ConversationArrivalCostTest, AnArrivalCostsTheSameWith50And5000Shown) {
    shareOneToOne();
    use("A");
    for (int i = 0; i < 50; ++i) storeFromBob("new" + std::to_string(i), 10'000'000 + i * 1000);
    auto opened = open("A");
    ASSERT_EQ(listed(opened), 50u);
    const uint64_t at50 = arrivalWork(opened, "arrival1", 20'000'000);

    for (int i = 0; i < 4949; ++i) storeFromBob("old" + std::to_string(i), 100'000 + i * 1000);
    pageBackTo(opened, 5000);
    const uint64_t at5000 = arrivalWork(opened, "arrival2", 20'001'000);

    std::cout << "shown messages read per arrival: " << at50 << " with 50 shown, " << at5000 << " with 5000\n";
    EXPECT_GT(at50, 0u) << "the counts see the arrival at all";
    EXPECT_LE(at5000, 2 * at50);
}

}  // namespace
}  // namespace tandivo::test
