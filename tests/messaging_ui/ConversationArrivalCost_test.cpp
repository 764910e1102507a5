// What one arriving message and one older page cost the live conversation screen, with 50 and with 5,000
// messages shown: the newer page it asks for is bounded by the newest shown message alone, the older one by
// the oldest, and the row it scrolls to is found without a walk. Counted are the shown messages the screen
// reads back from its list and those it hands to the page's bound, so a walk of the list shows whether or
// not the walking code counts itself.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/arrival_cost.h"

namespace tandivo::test {
namespace {

class ConversationArrivalCostTest : public OneToOneChatTest {
protected:
    size_t listed(const std::shared_ptr<MyConversationChatViewController>& screen) {
        size_t count = 0;
        robot("A").onMain([&] { count = screen->getAllMessagesShown().size(); });
        return count;
    }

    // Older pages until the list holds that many.
    void pageBackTo(const std::shared_ptr<MyConversationChatViewController>& screen, size_t shown) {
        while (listed(screen) < shown) {
            const size_t before = listed(screen);
            robot("A").onMain([&] { screen->fetchPreviousMessages(false); });
            settle();
            if (listed(screen) == before) break;
        }
        ASSERT_EQ(listed(screen), shown);
    }

    // The shown messages read back and handed over while one of bob's messages arrives.
    uint64_t arrivalWork(const std::shared_ptr<MyConversationChatViewController>& screen, const std::string& id,
                         int64_t created) {
        storeFromBob(id, created);
        const size_t before = listed(screen);
        const uint64_t start = shownMessagesWork();
        robot("A").onMain([&] {
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c1"}, {MyTD_EVENT_USERINFO_MESSAGE_ID, id}});
        });
        settle();
        const uint64_t done = shownMessagesWork() - start;
        EXPECT_EQ(listed(screen), before + 1) << "the arriving message is listed once";
        EXPECT_EQ(screen->getAllMessagesShown().back().details.messageId, id) << "and last";
        return done;
    }
};

TEST_F(ConversationArrivalCostTest, AnArrivalCostsTheSameWith50And5000Shown) {
    std::shared_ptr<MyConversationChatViewController> screen;
    expectArrivalCostFlat({
        [&](const std::string& id, int64_t created) { storeFromBob(id, created); },
        [&] { screen = open("A", "c1"); },
        [&](size_t shown) { pageBackTo(screen, shown); },
        [&](const std::string& id, int64_t created) { return arrivalWork(screen, id, created); },
    });
}

TEST_F(ConversationArrivalCostTest, AnOlderPageCostsTheSameWith50And5000Shown) {
    std::shared_ptr<MyConversationChatViewController> screen;
    expectOlderPageCostFlat({
        [&](const std::string& id, int64_t created) { storeFromBob(id, created); },
        [&] { screen = open("A", "c1"); },
        [&] {
            robot("A").onMain([&] { screen->fetchPreviousMessages(false); });
            settle();
        },
        [&] { return listed(screen); },
    });
}

}  // namespace
}  // namespace tandivo::test
