// What one arriving message and one older page cost the screen, with 50 and with 5,000 messages shown: the
// newer page it asks for is bounded by the newest shown message alone, the older one by the oldest.
// Counted are the shown messages the screen reads back from the list's rows and those it hands to the
// page's bound, so a walk of the list shows whether or not the walking code counts itself.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"
#include "tests/support/arrival_cost.h"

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
        const uint64_t start = shownMessagesWork();
        opened.robot->onMain([&] {
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, kChat}, {MyTD_EVENT_USERINFO_MESSAGE_ID, id}});
        });
        world_.drain();
        const uint64_t done = shownMessagesWork() - start;
        EXPECT_EQ(listed(opened), before + 1) << "the arriving message is listed once";
        return done;
    }
};

TEST_F(ConversationArrivalCostTest, AnArrivalCostsTheSameWith50And5000Shown) {
    shareOneToOne();
    use("A");
    std::optional<OpenedConversation> opened;
    expectArrivalCostFlat({
        [&](const std::string& id, int64_t created) { storeFromBob(id, created); },
        [&] { opened = open("A"); },
        [&](size_t shown) { pageBackTo(*opened, shown); },
        [&](const std::string& id, int64_t created) { return arrivalWork(*opened, id, created); },
    });
}

TEST_F(ConversationArrivalCostTest, AnOlderPageCostsTheSameWith50And5000Shown) {
    shareOneToOne();
    use("A");
    std::optional<OpenedConversation> opened;
    expectOlderPageCostFlat({
        [&](const std::string& id, int64_t created) { storeFromBob(id, created); },
        [&] { opened = open("A"); },
        [&] {
            opened->robot->onMain([&] { opened->screen->fetchPreviousMessages(); });
            world_.drain();
        },
        [&] { return listed(*opened); },
    });
}

}  // namespace
}  // namespace tandivo::test
