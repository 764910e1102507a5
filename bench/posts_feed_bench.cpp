// A member's first log-in on a new phone: the feed delivers 10,000 posts (by 20 authors, each with one attachment; 100
// where the tests run it) and every one is stored through the posts manager, as the log-in start runs it (the author's
// public record asked for, the attachment's media cache entry refreshed, one announcement each). Against it, the same
// records stored by the posts table's inserts alone on another new phone. Both run in every iteration on the same
// World, so the ratio (counter "ratio" = feed time over inserts time) comes from one run on one machine state.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "bench/posts_cloud_world.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"

namespace tandivo {
namespace {

constexpr int kAuthors = 20;

using Clock = PairedTiming::Clock;

nlohmann::json postNode(const std::string& postId, int n) {
    const int64_t created = int64_t{1'765'584'000'000} + n;
    const std::string author = PostsCloudWorld::author(n % kAuthors);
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

// The shared World with this benchmark's posts, and the posts managers of its current phone.
class FeedWorld : public PostsCloudWorld {
public:
    explicit FeedWorld(int posts) : PostsCloudWorld(posts, kAuthors, postNode) {}
    MyTD_Posts_Manager& posts() { return *MyTandivo::dataManager().postsManager(); }
    MyTD_Posts_DBManager& table() { return *MyTandivo::dbManager().postsDBManager(); }
};

void FirstDeliveryOfPosts(benchmark::State& state) {
    const int posts = static_cast<int>(state.range(0));
    FeedWorld world(posts);
    std::vector<MyTD_Post> records;
    for (int n = 0; n < posts; ++n) {
        MyTD_Post post;
        post.setFromDictionary(postNode(PostsCloudWorld::postId(n), n));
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

        if (world.failed() || delivered != size_t(posts) || inserted != size_t(posts)) {
            state.SkipWithError("posts missing");
            return;
        }
        timing.add(state, feed, inserts);
    }
    timing.report(state, "inserts_ms", posts);
}

BENCHMARK(FirstDeliveryOfPosts)
    ->Arg(100)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
