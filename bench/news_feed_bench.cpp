// The news page visible while the feed delivers 2,000 posts (by 20 authors) on a member's first log-in: the
// page follows every announcement, one reload per main-queue turn however many arrive together. Against
// it, one reload of the same 2,000 stored posts by the same page. Both run in every iteration on the same
// World, so the ratio (counter "ratio" = arrival time over reload time) comes from one run on one machine
// state; counter "reloads" is how many reloads the arrival caused.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts_ui/MyNewsViewController.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

constexpr int kPosts = 2'000;
constexpr int kAuthors = 20;
constexpr const char* kSection = "news";

using Clock = PairedTiming::Clock;

nlohmann::json postNode(const std::string& postId, int n) {
    const int64_t created = int64_t{1'765'584'000'000} + n;
    const std::string author = "author-" + std::to_string(n % kAuthors);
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

// One World serving the application's rules with kPosts posts and their authors in the cloud; each phone
// it makes has a new member signed in, the news section stored and the news page on screen.
class FeedScreenWorld {
public:
    FeedScreenWorld() {
        failed_ = MyTD_CloudRules::loadRules(world_.world()).has_value();
        auto& server = world_.world().shared<platform::cloud::DatabaseServer>();
        nlohmann::json posts = nlohmann::json::object();
        for (int n = 0; n < kPosts; ++n) {
            const std::string postId = "post-" + std::to_string(1'000'000 + n);
            posts[postId] = postNode(postId, n);
        }
        failed_ = failed_ || server.setValue("test_marsek/posts", posts).has_value();
        for (int a = 0; a < kAuthors; ++a) {
            const std::string author = "author-" + std::to_string(a);
            failed_ = failed_ || server.setValue("test_marsek/users/" + author + "/public",
                                                 {{"details", {{"userId", author}, {"firstname", "Author"},
                                                               {"lastname", std::to_string(a)}}}})
                                     .has_value();
        }
    }
    ~FeedScreenWorld() { closePhone(); }

    bool failed() const { return failed_; }

    void newPhone() {
        closePhone();
        const std::string name = "phone-" + std::to_string(phones_++);
        device_ = world_.devicePtr(name);
        scope_.emplace(*device_);
        MyTandivo::configure();
        bool signedIn = false;
        device_->shared<platform::cloud::AuthClient>().signUp(name + "@example.com", "secret1",
                                                              [&](const auto& answer) { signedIn = answer.ok(); });
        world_.drain();
        failed_ = failed_ || !signedIn;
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

    void onMain(const std::function<void()>& fn) { device_->runAsMain(fn); }
    void drain() {
        world_.drain();
        log_.clear();
    }
    MyNewsViewController& feed() { return *feed_; }

private:
    void closePhone() {
        if (!device_) return;
        onMain([&] {
            platform::ui::Application::current().mainWindow()->setRootViewController(nullptr);
            feed_.reset();
        });
        world_.drain();
        scope_.reset();
        device_.reset();
    }

    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_;
    std::optional<platform::DeviceScope> scope_;
    std::shared_ptr<MyNewsViewController> feed_;
    int phones_ = 0;
    bool failed_ = false;
};

void FeedVisibleWhile2000PostsArrive(benchmark::State& state) {
    FeedScreenWorld world;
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
        const size_t arrived = world.feed().toShow().size();

        const auto reloadStart = Clock::now();
        world.onMain([&] {
            world.feed().reloadData();
            platform::ui::Application::current().layoutNow();
        });
        const double reload = PairedTiming::secondsSince(reloadStart);

        if (world.failed() || arrived != size_t(kPosts) || world.feed().toShow().size() != size_t(kPosts)) {
            state.SkipWithError("posts missing from the page");
            return;
        }
        timing.add(state, arrival, reload);
    }
    timing.report(state, "reload_ms", kPosts);
    state.counters["reloads"] = benchmark::Counter(double(reloads) / double(state.iterations()));
}

BENCHMARK(FeedVisibleWhile2000PostsArrive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
