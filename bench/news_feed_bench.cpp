// The news page visible while the feed delivers 2,000 posts (by 20 authors) on a member's first log-in: the
// page follows every announcement, one reload per main-queue turn however many arrive together. Against
// it, one reload of the same 2,000 stored posts by the same page. Both run in every iteration on the same
// World, so the ratio (counter "ratio" = arrival time over reload time) comes from one run on one machine
// state; counter "reloads" is how many reloads the arrival caused.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "bench/posts_cloud_world.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts_ui/MyNewsViewController.h"

namespace tandivo {
namespace {

constexpr int kAuthors = 20;
constexpr const char* kSection = "news";

using Clock = PairedTiming::Clock;

nlohmann::json postNode(const std::string& postId, int n) {
    const int64_t created = int64_t{1'765'584'000'000} + n;
    const std::string author = PostsCloudWorld::author(n % kAuthors);
    return {
        {"details",
         {{"postId", postId}, {"sectionId", kSection}, {"creatorId", author}, {"post_type", "TYPE_NORMAL"},
          {"timestamp_creation", created}, {"timestamp_update", created}}},
        {"main",
         {{"title", "Congress news number " + std::to_string(n)},
          {"message", "The afternoon session moves to the main hall; bring the badge and the programme."},
          {"timestamp_update", created}}},
        {"counters", {{"counter_likes", n % 7}, {"timestamp_update", created}}},
    };
}

// The shared World with this benchmark's posts; each new phone has the news section stored and the news
// page on screen.
class FeedScreenWorld : public PostsCloudWorld {
public:
    explicit FeedScreenWorld(int posts) : PostsCloudWorld(posts, kAuthors, postNode) {}
    ~FeedScreenWorld() { closeScreen(); }

    void newPhone() {
        closeScreen();
        phone_ = &PostsCloudWorld::newPhone();
        MyTandivo::dbManager().sectionsDBManager()->insertUpdateSection(
            kSection, {{"details", {{"sectionId", kSection}, {"section_type", "SECTION_TYPE_NORMAL"},
                                    {"section_specialization", "GENERIC_ID"}, {"title", "News"}, {"sequence", 1}}}});
        onMain([&] {
            feed_ = platform::ui::ViewController::create<MyNewsViewController>();
            auto stack = platform::ui::ViewController::create<platform::ui::NavigationController>(feed_);
            platform::ui::Application::current().mainWindow()->setRootViewController(stack);
            platform::ui::Application::current().layoutNow();
        });
        drain();
    }

    void onMain(const std::function<void()>& fn) { phone_->runAsMain(fn); }
    MyNewsViewController& feed() { return *feed_; }

    // The member scrolls to the page's end until no older page comes: a first reload that finds more posts
    // stored than a page shows the newest page, and those below it come as the member scrolls (which order
    // of the queues makes the first reload come that late is the seed's).
    void scrollToTheEnd() {
        for (size_t shown = 0; !feed().toShow().empty() && shown != feed().toShow().size();) {
            shown = feed().toShow().size();
            onMain([&] {
                const platform::ui::IndexPath last{static_cast<int>(feed().toShow().size()) - 1, 0};
                feed().tableView()->scrollToRow(last, platform::ui::TableView::ScrollPosition::Bottom, false);
                platform::ui::Application::current().layoutNow();
            });
            drain();
        }
    }

private:
    void closeScreen() {
        if (!phone_) return;
        onMain([&] {
            platform::ui::Application::current().mainWindow()->setRootViewController(nullptr);
            feed_.reset();
        });
        drain();
        closePhone();
        phone_ = nullptr;
    }

    platform::Device* phone_ = nullptr;
    std::shared_ptr<MyNewsViewController> feed_;
};

void FeedVisibleWhilePostsArrive(benchmark::State& state) {
    const int posts = static_cast<int>(state.range(0));
    FeedScreenWorld world(posts);
    PairedTiming timing;
    int reloads = 0;
    for (auto _ : state) {
        world.newPhone();
        const int before = world.feed().reloads();
        const auto arrivalStart = Clock::now();
        world.onMain([] { MyTandivo::dataManager().postsManager()->initializePosts(); });
        world.drain();
        world.onMain([] { platform::ui::Application::current().layoutNow(); });
        const double arrival = PairedTiming::secondsSince(arrivalStart);
        reloads += world.feed().reloads() - before;
        world.scrollToTheEnd();
        const size_t arrived = world.feed().toShow().size();

        const auto reloadStart = Clock::now();
        world.onMain([&] {
            world.feed().reloadData();
            platform::ui::Application::current().layoutNow();
        });
        const double reload = PairedTiming::secondsSince(reloadStart);

        if (world.failed() || arrived != size_t(posts) || world.feed().toShow().size() != size_t(posts)) {
            state.SkipWithError("posts missing from the page");
            return;
        }
        timing.add(state, arrival, reload);
    }
    timing.report(state, "reload_ms", posts);
    state.counters["reloads"] = benchmark::Counter(double(reloads) / double(state.iterations()));
}

BENCHMARK(FeedVisibleWhilePostsArrive)
    ->Arg(100)
    ->Arg(2'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
