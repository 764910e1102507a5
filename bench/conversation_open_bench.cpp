// Opening the conversation screen as the member does, until its first rows show, on a conversation of 100,000 stored
// messages and on one of 100, each ending with 3 unread ones, in one run: the counter "ratio" (long over short) stays
// flat when the opening reads no more than the page it shows. The second benchmark scrolls a conversation of 1,000 rows
// from top to bottom: the table makes no more cells than fit in view (rows count at their estimated height until
// measured) plus one per cell kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "bench/stored_message_rows.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ui::ViewController;
constexpr int64_t kHistoryStart = 1'000'000;

// One phone with its member signed in, a navigation stack on its window, and conversations stored with
// histories of bare rows, half of them the member's own.
class ChatPhone {
public:
    ChatPhone() : device_(world_.devicePtr("A")), scope_(*device_) {
        MyTandivo::configure();
        device_->shared<platform::cloud::AuthClient>().signUp("ana@example.com", "secret1", [&](const auto& answer) {
            if (answer.ok()) uid_ = answer.value->uid;
        });
        world_.drain();
        MyTandivo::dataManager().userLoggedManager()->initialize();
        device_->runAsMain([&] {
            root_ = ViewController::create<platform::ui::NavigationController>(ViewController::create<ViewController>());
            platform::ui::Application::current().mainWindow()->setRootViewController(root_);
        });
        world_.drain();
    }
    ~ChatPhone() {
        device_->runAsMain([&] { root_.reset(); });
        world_.drain();
    }

    bool ok() const { return !uid_.empty(); }

    void storeConversation(const std::string& conversationId, int history, int unread) {
        const nlohmann::json info = {{"details", {{"conversationId", conversationId}, {"conversation_type", "1_V_1"}}},
                                     {"users",
                                      {{uid_, {{"userId", uid_}, {"status", "ACTIVE"}}},
                                       {"peer", {{"userId", "peer"}, {"status", "ACTIVE"}}}}}};
        MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(conversationId, info);
        MyTD_User_Private_Conversation row;
        row.conversationId = conversationId;
        row.conversation_type = "1_V_1";
        row.status = "OPEN";
        MyTandivo::dataManager().userLoggedManager()->saveUserPrivateConversation(row);
        storeMessageRows(conversationId, uid_, {uid_, "peer"}, history, "READ", "h", kHistoryStart);
        storeMessageRows(conversationId, uid_, {"peer"}, unread, "RECEIVED", "u", kHistoryStart + history);
    }

    // The opening reads what it shows: the unread rows are unread again for the next opening.
    void markUnreadAgain(const std::string& conversationId, int unread) {
        for (int n = 0; n < unread; ++n) {
            MyTandivo::dbManager().messagesDBManager()->insertUpdateMessageWithNewStatus(
                conversationId + "-u" + std::to_string(n), "RECEIVED");
        }
    }

    // Pushes the conversation screen and lets it settle: answers the rows it shows.
    size_t open(const std::string& conversationId) {
        size_t rows = 0;
        device_->runAsMain([&] {
            screen_ = ViewController::create<MyConversationChatViewController>(conversationId);
            root_->push(screen_, false);
        });
        world_.advance(50);
        device_->runAsMain([&] { rows = screen_->getAllMessagesShown().size(); });
        return rows;
    }
    void close() {
        device_->runAsMain([&] {
            root_->popToRoot(false);
            screen_.reset();
        });
        world_.drain();
    }

    // Scrolls the open screen's table from its top to its bottom; answers the cells its table has made since
    // the screen opened and the most rows in view at once.
    std::pair<int, size_t> scrollThrough() {
        int made = 0;
        size_t mostInView = 0;
        device_->runAsMain([&] {
            const auto table = screen_->tableView();
            // Rows count at their estimated height until their cells are measured, so as many rows as fit
            // at that height may be in view at first, one of them partly at each end.
            mostInView = static_cast<size_t>(
                std::ceil(table->bounds().height() / table->estimatedRowHeight()) + 1);
            table->setContentOffset({0, 0});
            table->layoutIfNeeded();
            // Small steps, so the most rows that ever show at once (partly shown ones too) are counted.
            const double step = 7;
            for (double y = 0; y <= table->contentSize().height; y += step) {
                table->setContentOffset({0, y});
                table->layoutIfNeeded();
                mostInView = std::max(mostInView, table->indexPathsForVisibleRows().size());
            }
            made = table->cellsMade();
        });
        return {made, mostInView};
    }

    size_t shownRows() {
        size_t rows = 0;
        device_->runAsMain([&] { rows = screen_->getAllMessagesShown().size(); });
        return rows;
    }

    void pageBack(int pages) {
        for (int n = 0; n < pages; ++n) {
            device_->runAsMain([&] { screen_->fetchPreviousMessages(false); });
            world_.advance(50);
        }
    }

private:
    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_;
    platform::DeviceScope scope_;
    std::string uid_;
    std::shared_ptr<platform::ui::NavigationController> root_;
    std::shared_ptr<MyConversationChatViewController> screen_;
};

// The unread messages each conversation opens with.
constexpr int kUnread = 3;

void OpenLongAndShortConversations(benchmark::State& state) {
    ChatPhone phone;
    if (!phone.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    phone.storeConversation("long", 100'000, kUnread);
    phone.storeConversation("short", 100, kUnread);
    double longSeconds = 0;
    double shortSeconds = 0;
    for (auto _ : state) {
        const auto longStart = Clock::now();
        const size_t longRows = phone.open("long");
        const double longOne = PairedTiming::secondsSince(longStart);
        phone.close();
        phone.markUnreadAgain("long", kUnread);
        const auto shortStart = Clock::now();
        const size_t shortRows = phone.open("short");
        const double shortOne = PairedTiming::secondsSince(shortStart);
        phone.close();
        phone.markUnreadAgain("short", kUnread);
        if (longRows == 0 || longRows != shortRows) {
            state.SkipWithError("the screens did not show one page each");
            return;
        }
        longSeconds += longOne;
        shortSeconds += shortOne;
        state.SetIterationTime(longOne);
    }
    state.counters["short_ms"] = benchmark::Counter(shortSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(shortSeconds > 0 ? longSeconds / shortSeconds : 0);
}

BENCHMARK(OpenLongAndShortConversations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void ScrollThousandRows(benchmark::State& state) {
    ChatPhone phone;
    if (!phone.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    phone.storeConversation("c1", 1'000, 0);
    for (auto _ : state) {
        phone.open("c1");
        // Paged back to the start: 1,000 rows, the member's own and the peer's in turn.
        phone.pageBack(40);
        const size_t rows = phone.shownRows();
        const auto [made, mostInView] = phone.scrollThrough();
        phone.close();
        // Two kinds of cell: outgoing and incoming text.
        if (rows != 1'000) {
            state.SkipWithError("the pages did not bring the whole history");
            return;
        }
        if (static_cast<size_t>(made) > mostInView + 2) {
            state.SkipWithError("the table made more cells than fit in view plus one per kind");
            return;
        }
        state.counters["cells_made"] = made;
        state.counters["rows_in_view"] = static_cast<double>(mostInView);
    }
}

BENCHMARK(ScrollThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
