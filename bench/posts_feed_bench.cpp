// A member's first log-in on a new phone: the feed delivers 10,000 posts (by 20 authors, each with one
// attachment) and every one is stored through the posts manager, as the log-in start runs it (the author's
// public record asked for, the attachment's media cache entry refreshed, one announcement each). Against it,
// the same 10,000 records stored by the posts table's inserts alone on another new phone. Both run in every
// iteration on the same World, so the ratio (counter "ratio" = feed time over inserts time) comes from one
// run on one machine state.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

constexpr int kPosts = 10'000;
constexpr int kAuthors = 20;

using Clock = PairedTiming::Clock;

nlohmann::json postNode(const std::string& postId, int n) {
    const int64_t created = int64_t{1'765'584'000'000} + n;
    const std::string author = "author-" + std::to_string(n % kAuthors);
    return {
        {"details",
         {{"postId", postId}, {"sectionId", "news"}, {"creatorId", author}, {"post_type", "TYPE_NORMAL"},
          {"conversationId", "conversation-" + postId}, {"timestamp_creation", created}, {"timestamp_update", created}}},
        {"main",
         {{"title", "Congress news number " + std::to_string(n)},
          {"message", "The afternoon session moves to the main hall; bring the badge and the programme."},
          {"timestamp_update", created},
          {"medias",
           {{"media-1",
             {{"mediaId", "media-1"}, {"sequence", 1}, {"file_type", "IMAGE"},
              {"file_url", "https://files.example/" + postId + "/media-1.jpg"}, {"file_size", "120 KB"},
              {"caption", "The hall"}, {"thumbnail_url", "https://files.example/" + postId + "/thumb-1.jpg"},
              {"thumbnail_width", 200.0}, {"thumbnail_height", 150.0}, {"timestamp_update", created}}}}}}},
        {"counters", {{"counter_likes", n % 7}, {"counter_visualizations", n % 50}, {"timestamp_update", created}}},
    };
}

// One World serving the application's rules with kPosts posts and their authors' public records in the
// cloud; each phone it makes is configured and has a new member signed in.
class FeedWorld {
public:
    FeedWorld() {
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

    bool failed() const { return failed_; }

    // A new phone, current until the next one, with a new member signed in.
    void newPhone() {
        const std::string name = "phone-" + std::to_string(phones_++);
        scope_.reset();
        device_ = world_.devicePtr(name);
        scope_.emplace(*device_);
        MyTandivo::configure();
        bool signedIn = false;
        device_->shared<platform::cloud::AuthClient>().signUp(name + "@example.com", "secret1",
                                                              [&](const auto& answer) { signedIn = answer.ok(); });
        world_.drain();
        failed_ = failed_ || !signedIn;
        log_.clear();
    }

    void drain() {
        world_.drain();
        log_.clear();
    }
    MyTD_Posts_Manager& posts() { return *MyTandivo::dataManager().postsManager(); }
    MyTD_Posts_DBManager& table() { return *MyTandivo::dbManager().postsDBManager(); }

private:
    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_;
    std::optional<platform::DeviceScope> scope_;
    int phones_ = 0;
    bool failed_ = false;
};

void FirstDeliveryOf10000Posts(benchmark::State& state) {
    FeedWorld world;
    std::vector<MyTD_Post> records;
    for (int n = 0; n < kPosts; ++n) {
        MyTD_Post post;
        const std::string postId = "post-" + std::to_string(1'000'000 + n);
        post.setFromDictionary(postNode(postId, n));
        records.push_back(std::move(post));
    }
    PairedTiming timing;
    for (auto _ : state) {
        world.newPhone();
        const auto feedStart = Clock::now();
        world.posts().initializePosts();
        world.drain();
        const double feed = PairedTiming::secondsSince(feedStart);
        const size_t delivered = world.table().getAllPosts().size();

        world.newPhone();
        const auto insertStart = Clock::now();
        for (const MyTD_Post& post : records) world.table().insertUpdatePost(post);
        const double inserts = PairedTiming::secondsSince(insertStart);
        const size_t inserted = world.table().getAllPosts().size();

        if (world.failed() || delivered != size_t(kPosts) || inserted != size_t(kPosts)) {
            state.SkipWithError("posts missing");
            return;
        }
        timing.add(state, feed, inserts);
    }
    timing.report(state, "inserts_ms", kPosts);
}

BENCHMARK(FirstDeliveryOf10000Posts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
