// The conversation list screen hearing its handler's events, over a list of 5,000 conversations and one
// of 50, each on its own Device with the screen in the window: an event 3 (a read-state change, which
// restyles one row) and an event 0 (an added conversation, which reloads the table and builds only the
// rows in view). Both sizes run in every iteration, so each benchmark's "ratio" counter (large-list time
// over small-list time) is measured in one run; a restyle or reload that touched every row would show a
// ratio near 100.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatStoryboard.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene_catalog.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"

namespace tandivo::chat {
namespace {

constexpr int kLarge = 5'000;
constexpr int kSmall = 50;
constexpr int64_t kStart = 1'765'584'000'000;

ChatConversation conversationOf(int n) {
    ChatConversation conversation;
    conversation.conversationId = "user-" + std::to_string(n);
    conversation.conversWith = conversation.conversationId;
    conversation.conversWith_fullname = "Member " + std::to_string(n);
    conversation.recipient = "bench";
    conversation.sender = conversation.conversationId;
    conversation.last_message_text = "See you at the congress hall at nine";
    conversation.channel_type = "direct";
    conversation.status = 2;
    conversation.is_new = n % 3 == 0;
    conversation.date = kStart + n;
    return conversation;
}

// One Device holding a list screen in its window over count stored conversations.
struct ShownList {
    test::TestWorld world;
    platform::Device& device = world.device("bench");
    std::shared_ptr<ChatConversationsVC> list;
    std::shared_ptr<ChatConversationsHandler> handler;
    int next;

    explicit ShownList(int count) : next(count) {
        device.runAsMain([&] {
            ChatManager::configure();
            auto manager = ChatManager::getInstance();
            manager->loggedUser = ChatUser("bench", "Bench User");
            ChatDB& store = ChatDB::getSharedInstance();
            store.logQuery = false;
            store.createDBWithName("bench");
            // Held in memory only: the store's speed is not the list's.
            handler = manager->getAndStartConversationsHandler();
            for (int n = 0; n < count; ++n) handler->insertConversationInMemory(conversationOf(n));
            auto scene = std::dynamic_pointer_cast<platform::ui::NavigationController>(
                ChatStoryboard::catalog()->instantiate(ChatStoryboard::kConversationsNavigationScene));
            list = std::dynamic_pointer_cast<ChatConversationsVC>(scene->topViewController());
            platform::ui::Application::current().mainWindow()->setRootViewController(scene);
        });
        world.drain();
    }

    // Times one event: the handler's change, its notification and the layout pass that shows it.
    double timed(int event) {
        const auto start = PairedTiming::Clock::now();
        device.runAsMain([&] {
            if (event == ChatConversationsHandler::kEventChangedInPlace) {
                ChatConversation changed = handler->conversations()[3];
                changed.is_new = !changed.is_new;
                changed.indexInMemory = 3;
                handler->updateConversationInMemory(changed);
                handler->notifyEvent(event, changed);
            } else {
                ChatConversation added = conversationOf(next++);
                handler->insertConversationInMemory(added);
                handler->notifyEvent(event, added);
            }
            platform::ui::Application::current().layoutNow();
        });
        world.drain();
        return PairedTiming::secondsSince(start);
    }
};

void run(benchmark::State& state, int event) {
    platform::LogCapture quiet;
    ShownList large(kLarge);
    ShownList small(kSmall);
    PairedTiming timing;
    for (auto _ : state) {
        const double largeSeconds = large.timed(event);
        const double smallSeconds = small.timed(event);
        timing.add(state, largeSeconds, smallSeconds);
    }
    int cells = 0;
    large.device.runAsMain([&] { cells = large.list->tableView()->cellsMade(); });
    state.counters["large_cells_made"] = benchmark::Counter(cells);
    timing.report(state, "small_ms", 1);
}

void BM_RestyleOneRowOf5000Against50(benchmark::State& state) { run(state, ChatConversationsHandler::kEventChangedInPlace); }
void BM_AddedConversationOn5000Against50(benchmark::State& state) { run(state, ChatConversationsHandler::kEventAdded); }

BENCHMARK(BM_RestyleOneRowOf5000Against50)->UseManualTime()->Iterations(50);
BENCHMARK(BM_AddedConversationOn5000Against50)->UseManualTime()->Iterations(50);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
