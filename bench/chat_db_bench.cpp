// The chat engine's message store as its callers use it: a conversation restoring its newest 40 messages
// among 100,000 stored (100 conversations of 1,000), and 10,000 messages inserted one by one. The baseline
// is raw SQLite on one kept connection with a kept prepared statement, with the store's settings (write-ahead
// log, synchronous=NORMAL) in both, on the ideal road: the restore reads a range of an index on conversation
// and time that the baseline makes itself (and checks it plans so), whatever the store's file holds; the
// inserts run the store's statement. The store's statement log is off in both (it measures the log sink, not
// the store). Ratios of the two are printed at the end of the run: the price of the store's statement
// handling, of building the records, and of any road the store takes that is not the ideal one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "chat_engine/ChatDB.h"
#include "platform/foundation/log.h"
#include "tests/support/test_world.h"

namespace tandivo::chat {
namespace {

constexpr int kConversations = 100;
constexpr int kPerConversation = 1'000;
constexpr int kInserts = 10'000;
constexpr int64_t kStart = 1'765'584'000'000;
const std::string kConversation = "conversation-0042";

const char* kInsert =
    "insert into messages (messageId, conversationId, sender, recipient, text_body, status, timestamp, type, "
    "channel_type, snapshot) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* kIdealIndex = "create index bench_conversation_time on messages (conversationId, timestamp)";
const char* kRestore =
    "select messageId, conversationId, sender, recipient, text_body, status, timestamp, type, channel_type, "
    "snapshot from messages INDEXED BY bench_conversation_time WHERE conversationId = ? order by timestamp desc "
    "limit ?,?";

std::string conversationId(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "conversation-%04d", n);
    return text;
}

ChatMessage messageOf(const std::string& conversation, int n) {
    ChatMessage message;
    message.messageId = "m-" + conversation + "-" + std::to_string(n);
    message.setConversationId(conversation);
    message.sender = "uid-0001";
    message.senderFullname = "Ana Rossi";
    message.recipient = conversation;
    message.recipientFullName = "Bruno Verdi";
    message.text = "See you at the congress hall at nine, bring the badge";
    message.status = ChatMessage::kStatusSeen;
    message.date = kStart + n;
    message.mtype = "text";
    message.channel_type = "direct";
    message.lang = "it";
    return message;
}

// A World with one Device whose store points at user "bench"'s file.
struct Fixture {
    tandivo::test::TestWorld world;
    platform::Device& device = world.device("bench");
    platform::LogCapture quiet;

    explicit Fixture(const std::string& user) {
        device.runAsMain([&] {
            ChatDB& store = ChatDB::getSharedInstance();
            store.logQuery = false;
            store.createDBWithName(user);
        });
    }
    std::filesystem::path file(const std::string& user) { return device.documentsFolder() / (user + "_chat.db"); }
};

// Raw SQLite on a kept connection: the baseline.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    Raw(const std::filesystem::path& file, const char* sql) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    ~Raw() {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    void bindText(int slot, const std::string& text) {
        sqlite3_bind_text(statement, slot, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void insert(const ChatMessage& m) {
        bindText(1, *m.messageId);
        bindText(2, *m.conversationId());
        bindText(3, *m.sender);
        bindText(4, *m.recipient);
        bindText(5, *m.text);
        sqlite3_bind_int64(statement, 6, m.status);
        sqlite3_bind_double(statement, 7, static_cast<double>(m.date) / 1000.0);
        bindText(8, *m.mtype);
        bindText(9, *m.channel_type);
        bindText(10, m.snapshotAsJSONString());
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
};

// 100,000 messages, written once per fixture in one transaction.
void fill(const std::filesystem::path& file) {
    Raw raw(file, kInsert);
    sqlite3_exec(raw.db, "begin", nullptr, nullptr, nullptr);
    for (int c = 0; c < kConversations; ++c) {
        for (int n = 0; n < kPerConversation; ++n) raw.insert(messageOf(conversationId(c), c * kPerConversation + n));
    }
    sqlite3_exec(raw.db, "commit", nullptr, nullptr, nullptr);
}

// Whether the baseline's restore reads its rows as a range of its own index, with no sort of its own.
bool restoreIsARange(sqlite3* db) {
    sqlite3_stmt* plan = nullptr;
    sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + kRestore).c_str(), -1, &plan, nullptr);
    std::string steps;
    while (sqlite3_step(plan) == SQLITE_ROW) steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) + std::string(";");
    sqlite3_finalize(plan);
    return steps == "SEARCH messages USING INDEX bench_conversation_time (conversationId=?);";
}

void RestoreNewest40_ChatDB(benchmark::State& state) {
    Fixture fixture("restore");
    fill(fixture.file("restore"));
    size_t rows = 0;
    fixture.device.runAsMain([&] {
        ChatDB& store = ChatDB::getSharedInstance();
        for (auto _ : state) {
            auto messages = store.getAllMessagesForConversation(kConversation, 0, ChatDB::kRestoredMessages);
            rows += messages.size();
            benchmark::DoNotOptimize(messages);
        }
    });
    if (rows != static_cast<size_t>(state.iterations()) * 40) state.SkipWithError("restored the wrong number of messages");
}

void RestoreNewest40_RawSqlite(benchmark::State& state) {
    Fixture fixture("restore");
    fill(fixture.file("restore"));
    {
        Raw index(fixture.file("restore"), kIdealIndex);
        sqlite3_step(index.statement);
    }
    Raw raw(fixture.file("restore"), kRestore);
    if (!restoreIsARange(raw.db)) return state.SkipWithError("the baseline's restore is not a range of its index");
    size_t rows = 0;
    for (auto _ : state) {
        raw.bindText(1, kConversation);
        sqlite3_bind_int(raw.statement, 2, 0);
        sqlite3_bind_int(raw.statement, 3, 40);
        while (sqlite3_step(raw.statement) == SQLITE_ROW) {
            for (int column = 0; column < 10; ++column) benchmark::DoNotOptimize(sqlite3_column_text(raw.statement, column));
            ++rows;
        }
        sqlite3_reset(raw.statement);
    }
    if (rows != static_cast<size_t>(state.iterations()) * 40) state.SkipWithError("restored the wrong number of messages");
}

// Each iteration inserts into a fresh file; making and removing the files is not timed.
void Insert10000OneByOne_ChatDB(benchmark::State& state) {
    std::unique_ptr<Fixture> fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        fixture = std::make_unique<Fixture>("insert");
        state.ResumeTiming();
        fixture->device.runAsMain([&] {
            ChatDB& store = ChatDB::getSharedInstance();
            for (int n = 0; n < kInserts; ++n) store.insertMessage(messageOf(kConversation, n));
        });
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void Insert10000OneByOne_RawSqlite(benchmark::State& state) {
    std::unique_ptr<Fixture> fixture;
    std::unique_ptr<Raw> raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.reset();
        fixture.reset();
        fixture = std::make_unique<Fixture>("insert");
        raw = std::make_unique<Raw>(fixture->file("insert"), kInsert);
        state.ResumeTiming();
        for (int n = 0; n < kInserts; ++n) raw->insert(messageOf(kConversation, n));
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

BENCHMARK(RestoreNewest40_ChatDB)->Unit(benchmark::kMicrosecond);
BENCHMARK(RestoreNewest40_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(Insert10000OneByOne_ChatDB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Insert10000OneByOne_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints each store benchmark's time over its raw baseline's once the run is over.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"RestoreNewest40", "Insert10000OneByOne"}) {
            const std::string store = std::string(name) + "_ChatDB";
            const std::string raw = std::string(name) + "_RawSqlite";
            auto mine = findTime(store);
            auto base = findTime(raw);
            if (mine && base && *base > 0) std::printf("ratio %s: ChatDB / raw SQLite = %.2f\n", name, *mine / *base);
        }
    }

private:
    std::optional<double> findTime(const std::string& prefix) const {
        for (const auto& [name, time] : times_) {
            if (name.starts_with(prefix)) return time;
        }
        return std::nullopt;
    }
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace tandivo::chat

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tandivo::chat::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
