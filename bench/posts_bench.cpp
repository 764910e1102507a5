// The posts list of one section as the news screens read it: getAllPostsForSection over a section of
// 10,000 stored posts (rows fetched by owner and section, each rebuilt from its three JSON columns,
// filtered by availability, sorted newest first), against the same rows read by one bare SQLite query on
// the same store file and parsed by the JSON library. Both run in every iteration, so the ratio
// (counter "ratio" = table time over bare time) is measured in one run on the same machine state.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/log.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

const std::string kSection = "section-0001";

using Clock = PairedTiming::Clock;

// One signed-in Device of the data layer with that many posts of one section stored through the posts table.
class StoredSection {
public:
    explicit StoredSection(int count) : device_(world_.devicePtr("bench")), scope_(*device_) {
        MyTandivo::configure();
        device_->shared<platform::cloud::AuthClient>().signUp("ana@example.com", "secret1", [this](const auto& answer) {
            if (answer.ok()) owner_ = answer.value->uid;
        });
        world_.drain();
        MyTD_Posts_DBManager& table = posts();
        for (int n = 0; n < count; ++n) {
            const std::string postId = "post-" + std::to_string(1'000'000 + n);
            table.insertUpdatePost(postId, node(postId, n));
            if (n % 1000 == 0) log_.clear();
        }
        log_.clear();
    }

    bool ready() const { return owner_.has_value(); }
    MyTD_Posts_DBManager& posts() { return *MyTandivo::dbManager().postsDBManager(); }
    const std::string& owner() const { return *owner_; }
    std::string storeFile() { return MyTandivo::coreDataManager().persistentStoreCoordinator().file().string(); }
    void clearLog() { log_.clear(); }

private:
    static nlohmann::json node(const std::string& postId, int n) {
        const int64_t created = int64_t{1'765'584'000'000} + n;
        return {
            {"details",
             {{"postId", postId}, {"sectionId", kSection}, {"creatorId", "author-uid-0001"},
              {"post_type", n % 10 == 0 ? "TYPE_EVENT" : "TYPE_NORMAL"}, {"conversationId", "conversation-" + postId},
              {"timestamp_creation", created}, {"timestamp_update", created}, {"availability_status", "ENABLED"}}},
            {"main",
             {{"title", "Congress news number " + std::to_string(n)},
              {"message", "The afternoon session moves to the main hall; bring the badge and the programme."},
              {"event_date", 0},
              {"timestamp_update", created},
              {"medias",
               {{"media-1",
                 {{"mediaId", "media-1"}, {"sequence", 1}, {"file_type", "IMAGE"},
                  {"file_url", "https://files.example/" + postId + "/media-1.jpg"}, {"file_size", "120 KB"},
                  {"caption", "The hall"}, {"thumbnail_url", "https://files.example/" + postId + "/thumb-1.jpg"},
                  {"thumbnail_width", 200.0}, {"thumbnail_height", 150.0}, {"timestamp_update", created}}}}}}},
            {"counters",
             {{"counter_likes", n % 7}, {"counter_visualizations", n % 50}, {"counter_messages_sent", n % 3},
              {"counter_streaming_seconds", 0}, {"timestamp_update", created}}},
        };
    }

    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_;
    platform::DeviceScope scope_;
    std::optional<std::string> owner_;
};

// One query for the section's rows of the owner on a connection of its own, each JSON column parsed.
class BareQuery {
public:
    explicit BareQuery(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_prepare_v2(db_,
                           R"(SELECT "json_details", "json_main", "json_counters" FROM "DB_Posts")"
                           R"( WHERE "ownerId" = ? AND "sectionId" = ?)",
                           -1, &query_, nullptr);
    }
    ~BareQuery() {
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }

    int64_t read(const std::string& owner) {
        sqlite3_bind_text(query_, 1, owner.data(), int(owner.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(query_, 2, kSection.data(), int(kSection.size()), SQLITE_TRANSIENT);
        int64_t rows = 0;
        while (sqlite3_step(query_) == SQLITE_ROW) {
            for (int column = 0; column < 3; ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query_, column));
                benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
            }
            ++rows;
        }
        sqlite3_reset(query_);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

void ListOfASectionOfPosts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    StoredSection stored(count);
    if (!stored.ready()) {
        state.SkipWithError("sign-up failed");
        return;
    }
    BareQuery bare(stored.storeFile());
    PairedTiming timing;
    for (auto _ : state) {
        const auto tableStart = Clock::now();
        const auto listed = stored.posts().getAllPostsForSection(kSection);
        const double table = PairedTiming::secondsSince(tableStart);
        stored.clearLog();

        const auto bareStart = Clock::now();
        const int64_t rows = bare.read(stored.owner());
        const double raw = PairedTiming::secondsSince(bareStart);

        if (listed.size() != size_t(count) || rows != count) state.SkipWithError("rows missing");
        timing.add(state, table, raw);
    }
    timing.report(state, "bare_ms", count);
}

BENCHMARK(ListOfASectionOfPosts)
    ->Arg(100)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
