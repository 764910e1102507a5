// The local store under the data layer's write pattern: 10,000 message rows (100 where the tests run it), each written
// as a table manager writes it (under the store lock: look the row up by its key, create it, fill it, save) and read
// back in pages of 25 as the conversation screen pages, through the data layer's helpers (with their method trace) and
// through the store's context alone. The baselines are raw SQLite on the same table, indexes and settings (WAL,
// synchronous=NORMAL; the file made by the store from the same model): once committing every row, once in one
// transaction. InsertSavingEachRow times a layer and raw SQLite in every iteration, each on a fresh file, so its
// "ratio" counter (layer over raw) is measured in one run on the same machine state; "cpu_ratio" is the same in
// CPU time. Raw SQLite looks the key up inside its write transaction; the store, asked to fetch before any
// change, reads in a transaction of its own first (two more file-lock calls per row).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

#include "bench/paired_timing.h"
#include "bench/set_up_step.h"
#include "core/DB_Messages.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "platform/foundation/log.h"
#include "platform/store/model.h"
#include "platform/store/store.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

using platform::store::Predicate;

constexpr int kPage = 25;
const std::string kOwner = "owner-uid-0001";
const std::string kConversation = "conversation-0001";
const std::string kDetails =
    R"({"messageId":"%","conversationId":"conversation-0001","senderId":"owner-uid-0001",)"
    R"("senderFullname":"Ana Rossi","message_type":"TEXT",)"
    R"("text":"See you at the congress hall at nine, bring the badge","availability_status":"ENABLED"})";
const std::string kRecipients = R"({"uid-2":{"userId":"uid-2","status":"PENDING"}})";

platform::store::Model messagesModel() {
    platform::store::Model model;
    tandivo::bench::setUpStep(model.add(DB_Messages::entity()));
    return model;
}

std::string messageId(int n) { return "msg-" + std::to_string(1'000'000 + n); }

Predicate keyOf(const std::string& id) {
    return Predicate::equal(DB_Messages::messageId, id) && Predicate::equal(DB_Messages::ownerId, kOwner);
}

Predicate pageAfter(int64_t timestamp) {
    return Predicate::equal(DB_Messages::ownerId, kOwner) &&
           Predicate::equal(DB_Messages::conversationId, kConversation) &&
           Predicate::greater(DB_Messages::timestamp_creation, timestamp);
}

// What a table write sets on the row of message n.
void fill(platform::store::Object& row, int n) {
    tandivo::bench::setUpStep(row.set(DB_Messages::conversationId, kConversation));
    tandivo::bench::setUpStep(row.set(DB_Messages::conversation_type, "1_V_1"));
    tandivo::bench::setUpStep(row.set(DB_Messages::message_type, "TEXT"));
    tandivo::bench::setUpStep(row.set(DB_Messages::timestamp_creation, int64_t{1'765'584'000'000} + n));
    tandivo::bench::setUpStep(row.set(DB_Messages::json_details, kDetails));
    tandivo::bench::setUpStep(row.set(DB_Messages::json_media, "{}"));
    tandivo::bench::setUpStep(row.set(DB_Messages::json_recipients, kRecipients));
}

void fillKey(platform::store::Object& row, const std::string& id) {
    tandivo::bench::setUpStep(row.set(DB_Messages::messageId, id));
    tandivo::bench::setUpStep(row.set(DB_Messages::ownerId, kOwner));
    tandivo::bench::setUpStep(row.set(DB_Messages::status, "SENDING"));
}

// The data layer's helpers on one Device, method trace included (it goes to a capture emptied as it grows).
class DataLayer {
public:
    DataLayer() : device_(world_.devicePtr("bench")), scope_(*device_) {}
    MyTD_CoreDataManager& coreData() { return device_->shared<MyTD_CoreDataManager>(); }
    MyTD_DBManager& db() { return device_->shared<MyTD_DBManager>(); }

    void upsertMessage(int n) {
        std::lock_guard lock(db().dbSynchObject());
        const std::string id = messageId(n);
        auto rows = coreData().fetchEntitiesOfType(DB_Messages::kEntityName, keyOf(id));
        std::optional<platform::store::Object> row;
        if (rows && !rows->empty()) row = rows->front();
        if (!row) {
            row = coreData().createEntity(DB_Messages::kEntityName);
            fillKey(*row, id);
        }
        fill(*row, n);
        coreData().saveWithCompletion([] {});
        trimLog();
    }

    // Pages through the conversation oldest first; answers the rows read.
    int64_t readPages() {
        int64_t read = 0;
        for (int64_t after = 0;;) {
            std::lock_guard lock(db().dbSynchObject());
            auto page = coreData().fetchEntitiesOfType(DB_Messages::kEntityName, pageAfter(after), kPage,
                                                       DB_Messages::timestamp_creation, true);
            trimLog();
            if (!page || page->empty()) return read;
            read += int64_t(page->size());
            after = *page->back().integer(DB_Messages::timestamp_creation);
            benchmark::DoNotOptimize(page->front().text(DB_Messages::json_details));
        }
    }

private:
    void trimLog() {
        if (++operations_ % 1000 == 0) log_.clear();
    }

    platform::LogCapture log_;
    int64_t operations_ = 0;
    test::TestWorld world_;
    std::shared_ptr<platform::Device> device_;
    platform::DeviceScope scope_;
};

// The same work on the store's context directly: the store's own cost without the data layer's trace.
class StoreOnly {
public:
    StoreOnly() : store_(folder_.path() / "store.sqlite", messagesModel()) { tandivo::bench::setUpStep(store_.open()); }

    void upsertMessage(int n) {
        std::lock_guard lock(store_.lock());
        platform::store::Context& context = store_.context();
        const std::string id = messageId(n);
        auto rows = context.fetch({DB_Messages::kEntityName, keyOf(id)});
        std::optional<platform::store::Object> row;
        if (rows.ok() && !rows.value->empty()) row = rows.value->front();
        if (!row) {
            row = *context.insert(DB_Messages::kEntityName).value;
            fillKey(*row, id);
        }
        fill(*row, n);
        tandivo::bench::setUpStep(context.save());
    }

    int64_t readPages() {
        int64_t read = 0;
        for (int64_t after = 0;;) {
            auto page = store_.context().fetch(
                {DB_Messages::kEntityName, pageAfter(after), {{DB_Messages::timestamp_creation, true}}, kPage});
            if (!page.ok() || page.value->empty()) return read;
            read += int64_t(page.value->size());
            after = *page.value->back().integer(DB_Messages::timestamp_creation);
            benchmark::DoNotOptimize(page.value->front().text(DB_Messages::json_details));
        }
    }

private:
    test::TempFolder folder_;
    platform::store::Store store_;
};

// The table and indexes the store's model makes (the store makes the file), driven by hand.
class RawSqlite {
public:
    RawSqlite() {
        const auto file = folder_.path() / "raw.sqlite";
        {
            platform::store::Store made(file, messagesModel());
            tandivo::bench::setUpStep(made.open());
        }
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        find_ = prepare("SELECT rowid FROM DB_Messages WHERE messageId IS ? AND ownerId IS ?");
        insert_ = prepare("INSERT INTO DB_Messages (messageId, ownerId, conversationId, conversation_type, message_type, status,"
                          " timestamp_creation, json_details, json_media, json_recipients) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Every column, as the store reads a row.
        page_ = prepare("SELECT rowid, messageId, ownerId, conversationId, conversation_type, message_type, status,"
                        " timestamp_creation, availability_status, json_details, json_media, json_recipients FROM DB_Messages"
                        " WHERE ownerId IS ? AND conversationId IS ? AND timestamp_creation > ?"
                        " ORDER BY timestamp_creation ASC, rowid ASC LIMIT ?");
    }
    ~RawSqlite() {
        for (sqlite3_stmt* statement : {find_, insert_, page_}) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // One row in a transaction of its own, as the store's save after each write does.
    void upsertMessage(int n) {
        exec("BEGIN IMMEDIATE");
        insertMessage(n);
        exec("COMMIT");
    }

    // The same work as the data layer's write: the key look-up, then the insert.
    void insertMessage(int n) {
        const std::string id = messageId(n);
        bindText(find_, 1, id);
        bindText(find_, 2, kOwner);
        benchmark::DoNotOptimize(sqlite3_step(find_));
        sqlite3_reset(find_);
        const std::string texts[] = {id, kOwner, kConversation, "1_V_1", "TEXT", "SENDING"};
        for (int i = 0; i < 6; ++i) bindText(insert_, i + 1, texts[i]);
        sqlite3_bind_int64(insert_, 7, int64_t{1'765'584'000'000} + n);
        bindText(insert_, 8, kDetails);
        bindText(insert_, 9, "{}");
        bindText(insert_, 10, kRecipients);
        sqlite3_step(insert_);
        sqlite3_reset(insert_);
    }

    int64_t readPages() {
        int64_t read = 0;
        int64_t after = 0;
        while (true) {
            bindText(page_, 1, kOwner);
            bindText(page_, 2, kConversation);
            sqlite3_bind_int64(page_, 3, after);
            sqlite3_bind_int64(page_, 4, kPage);
            int rows = 0;
            while (sqlite3_step(page_) == SQLITE_ROW) {
                ++rows;
                after = sqlite3_column_int64(page_, 7);
                benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(page_, 9))));
            }
            sqlite3_reset(page_);
            if (rows == 0) return read;
            read += rows;
        }
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        return statement;
    }
    static void bindText(sqlite3_stmt* statement, int slot, const std::string& text) {
        sqlite3_bind_text(statement, slot, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }

    test::TempFolder folder_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
};

struct Spent {
    double seconds = 0;
    double cpuSeconds = 0;  // this thread's, the kernel's work for it included
};

// What writing every row, one save each, takes on a fresh Layer (opened outside the measure).
template <class Layer>
Spent spentToInsertSavingEachRow(int rows) {
    auto layer = std::make_unique<Layer>();
    layer->readPages();
    const auto start = PairedTiming::Clock::now();
    const double cpuStart = PairedTiming::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int n = 0; n < rows; ++n) layer->upsertMessage(n);
    return {PairedTiming::secondsSince(start), PairedTiming::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart};
}

// The time shown is the layer's; "ratio" its time over raw SQLite's, "cpu_ratio" the same in CPU time, which
// the other work of a shared machine blurs less.
template <class Layer>
void InsertSavingEachRow(benchmark::State& state) {
    const int rows = int(state.range(0));
    PairedTiming timing;
    double layerCpu = 0;
    double rawCpu = 0;
    for (auto _ : state) {
        const Spent layer = spentToInsertSavingEachRow<Layer>(rows);
        const Spent raw = spentToInsertSavingEachRow<RawSqlite>(rows);
        timing.add(state, layer.seconds, raw.seconds);
        layerCpu += layer.cpuSeconds;
        rawCpu += raw.cpuSeconds;
    }
    timing.report(state, "raw_ms", rows);
    state.counters["cpu_ratio"] = rawCpu > 0 ? layerCpu / rawCpu : 0;
}

template <class Layer>
void ReadInPagesOf25(benchmark::State& state) {
    Layer layer;
    for (int n = 0; n < state.range(0); ++n) layer.upsertMessage(n);
    for (auto _ : state) {
        if (layer.readPages() != state.range(0)) state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RawInsertInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawSqlite>();
        state.ResumeTiming();
        raw->exec("BEGIN IMMEDIATE");
        for (int n = 0; n < state.range(0); ++n) raw->insertMessage(n);
        raw->exec("COMMIT");
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(InsertSavingEachRow, DataLayer)
    ->Arg(100)
    ->Arg(10'000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(InsertSavingEachRow, StoreOnly)
    ->Arg(100)
    ->Arg(10'000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawInsertInOneTransaction)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(ReadInPagesOf25, DataLayer)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadInPagesOf25, StoreOnly)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadInPagesOf25, RawSqlite)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandivo

BENCHMARK_MAIN();
