// The contact picker searching as a member types: the search bar's text changes, the search runs on the
// next main-queue turn in the contacts store and the rows in view are built, over a store of 10,000
// contacts and one of 100, each on its own Device with the picker in the window. Both run in every
// iteration, so the "ratio" counter (large store over small store) is measured in one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/ChatSelectUserLocalVC.h"
#include "chat_engine_ui/ChatStoryboard.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene_catalog.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"

namespace tandivo::chat {
namespace {

constexpr int kLarge = 10'000;
constexpr int kSmall = 100;

// One Device whose contacts store holds count contacts, the picker shown over it.
struct ShownPicker {
    test::TestWorld world;
    platform::Device& device = world.device("bench");
    std::shared_ptr<ChatSelectUserLocalVC> picker;

    explicit ShownPicker(int count) {
        device.runAsMain([&] {
            ChatManager::configure();
            ChatManager::getInstance()->loggedUser = ChatUser("bench", "Bench User");
            ChatContactsDB& store = ChatContactsDB::getSharedInstance();
            store.logQuery = false;
            store.createDBWithName("bench");
            for (int n = 0; n < count; ++n) {
                ChatUser contact;
                contact.userId = "uid-" + std::to_string(n);
                contact.firstname = "Ana" + std::to_string(n);
                contact.lastname = "Rossi";
                store.insertContact(contact);
            }
            auto scene = std::dynamic_pointer_cast<platform::ui::NavigationController>(
                ChatStoryboard::catalog()->instantiate(ChatStoryboard::kSelectContactNavigationScene));
            picker = std::dynamic_pointer_cast<ChatSelectUserLocalVC>(scene->topViewController());
            platform::ui::Application::current().mainWindow()->setRootViewController(scene);
        });
        world.drain();
    }

    double search(const std::string& text) {
        const auto start = PairedTiming::Clock::now();
        device.runAsMain([&] {
            picker->searchBar()->setText(text);
            picker->textDidChange(*picker->searchBar(), text);
        });
        world.drain();
        device.runAsMain([] { platform::ui::Application::current().layoutNow(); });
        return PairedTiming::secondsSince(start);
    }
};

void BM_SearchTenThousandAgainstAHundredContacts(benchmark::State& state) {
    platform::LogCapture quiet;
    ShownPicker large(kLarge);
    ShownPicker small(kSmall);
    PairedTiming timing;
    int n = 0;
    for (auto _ : state) {
        // Alternates a narrow and a wide text, as typing and deleting do.
        const std::string text = n++ % 2 == 0 ? "Ana1" : "Rossi";
        const double largeSeconds = large.search(text);
        const double smallSeconds = small.search(text);
        timing.add(state, largeSeconds, smallSeconds);
    }
    timing.report(state, "small_ms", 1);
}

BENCHMARK(BM_SearchTenThousandAgainstAHundredContacts)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
