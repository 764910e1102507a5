// The first contacts synchronisation of a session: 10,000 contacts in the tenant's cloud node reach an
// empty contacts store through the synchroniser (listener, parsing on a background queue, one queued
// insert-or-update per contact on the store's queue), timed from the start of the pass until the last row
// is stored. The baseline is raw SQLite inserting the same rows into a bare file with the same table in
// one transaction. The store's statement log is off. The "ratio" counter is the price of the whole road
// against the bare inserts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_timing.h"
#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatManager.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

namespace tandivo::chat {
namespace {

constexpr int kContacts = 10'000;
constexpr int64_t kStart = 1'765'584'000'000;

const char* kCreate =
    "create table if not exists contacts (contactId text primary key, firstname text, lastname text, fullname text, "
    "email text, imageurl text, createdon real)";
const char* kInsert =
    "insert into contacts (contactId, firstname, lastname, fullname, email, imageurl, createdon) values (?, ?, ?, ?, "
    "?, ?, ?)";

std::string idOf(int n) { return "uid-" + std::to_string(100000 + n); }

nlohmann::json contactsNode() {
    nlohmann::json node = nlohmann::json::object();
    for (int n = 0; n < kContacts; ++n) {
        node[idOf(n)] = {{"uid", idOf(n)},
                         {"firstname", "Ana" + std::to_string(n)},
                         {"lastname", "Rossi"},
                         {"email", idOf(n) + "@example.test"},
                         {"imageurl", ""},
                         {"timestamp", kStart + n}};
    }
    return node;
}

// One pass on a fresh World; answers its seconds and checks every row arrived.
double synchronise(benchmark::State& state, const nlohmann::json& node) {
    test::TestWorld world;
    platform::Device& device = world.device("bench");
    if (world.world().shared<platform::cloud::DatabaseServer>().setValue("/apps/chat/contacts", node)) {
        state.SkipWithError("could not place the contacts");
        return 0;
    }
    std::shared_ptr<ChatContactsSynchronizer> synchronizer;
    device.runAsMain([&] {
        ChatManager::configure();
        auto manager = ChatManager::getInstance();
        manager->loggedUser = ChatUser("bench", "Bench User");
        ChatContactsDB::getSharedInstance().logQuery = false;
        ChatContactsDB::getSharedInstance().createDBWithName("bench");
        manager->createContactsSynchronizerForUser(*manager->loggedUser);
        synchronizer = manager->contactsSynchronizer;
    });
    const auto start = PairedTiming::Clock::now();
    device.runAsMain([&] { synchronizer->startSynchro(); });
    world.drain();
    const double seconds = PairedTiming::secondsSince(start);
    size_t stored = 0;
    device.runAsMain([&] { stored = ChatContactsDB::getSharedInstance().getAllContacts().size(); });
    if (stored != kContacts) state.SkipWithError("not every contact was stored");
    return seconds;
}

double bareInserts(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &statement, nullptr);
    const auto start = PairedTiming::Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int n = 0; n < kContacts; ++n) {
        const std::string id = idOf(n);
        const std::string first = "Ana" + std::to_string(n);
        const std::string full = first + " Rossi";
        const std::string email = id + "@example.test";
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, "Rossi", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 4, full.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 5, email.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 6, "", -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 7, (kStart + n) / 1000);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = PairedTiming::secondsSince(start);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return seconds;
}

void BM_FirstContactsSynchronisation(benchmark::State& state) {
    platform::LogCapture quiet;
    const auto node = contactsNode();
    const auto bare = std::filesystem::temp_directory_path() / ("tandivo_contacts_bench_" + std::to_string(::getpid()) + ".db");
    PairedTiming timing;
    for (auto _ : state) timing.add(state, synchronise(state, node), bareInserts(bare));
    std::filesystem::remove(bare);
    timing.report(state, "bare_ms", kContacts);
}

BENCHMARK(BM_FirstContactsSynchronisation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandivo::chat

BENCHMARK_MAIN();
