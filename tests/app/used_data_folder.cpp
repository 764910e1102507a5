// Puts into the data folder given (as TANDIVO_DATA names it for the tandivo executable) what a member's use
// leaves there beyond a bare start: an account signed up and its session saved on the phone, a snapshot of
// the database beside its log, the phone's offline requests (three in its request list, one in its journal,
// each a note "written offline <n>") and its cache, its push registration and its
// user defaults. Through the same services and folder layout as the executable, so the files are the ones
// it keeps. With --another-schema-version <store file> it gives that SQLite file a schema version no build
// of ours has made, and with --uncheckpointed-log <store file> leaves transactions in its write-ahead log,
// instead. Exits non-zero when a step fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/client.h"
#include "platform/foundation/user_defaults.h"
#include "platform/store/sqlite_connection.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace {

// The kept-files table tells a pending request by its text: "written offline <n>".
nlohmann::json offlineNote(int n) { return {{"text", "written offline " + std::to_string(n)}}; }

int fail(const std::string& what) {
    std::fprintf(stderr, "used_data_folder: %s\n", what.c_str());
    return 1;
}

// Gives the SQLite store file another schema version than any build of ours has made.
int giveAnotherSchemaVersion(const std::filesystem::path& file) {
    auto connection = platform::store::SqliteConnection::open(file);
    if (!connection.ok()) return fail("cannot open " + file.string() + ": " + connection.error->text());
    if (auto error = (*connection.value)->execute("PRAGMA user_version = 7")) return fail(error->text());
    return 0;
}

// Leaves two transactions in the store's write-ahead log, as a process killed before its checkpoint does:
// each writes the schema version the file already has, so the store reads the same with or without them.
int leaveUncheckpointedLog(const std::filesystem::path& file) {
    auto connection = platform::store::SqliteConnection::open(file);
    if (!connection.ok()) return fail("cannot open " + file.string() + ": " + connection.error->text());
    auto& db = **connection.value;
    if (auto error = db.useWriteAheadLog()) return fail(error->text());
    if (auto error = db.execute("PRAGMA wal_autocheckpoint = 0")) return fail(error->text());
    std::string set;
    {
        auto version = db.prepare("PRAGMA user_version");
        if (!version.ok()) return fail(version.error->text());
        const auto row = version.value->step();
        if (!row.ok() || !*row.value) return fail("no schema version");
        set = "PRAGMA user_version = " + std::to_string(version.value->integer(0));
    }
    for (int i = 0; i < 2; ++i) {
        if (auto error = db.execute(set)) return fail(error->text());
    }
    std::fflush(nullptr);
    std::_Exit(0);  // closing would fold the log into the file
}

// Signs up, writes, subscribes and sets a default, then writes three notes with the network cut.
int useOnline(const platform::WorldOptions& options) {
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    bool signedUp = false;
    device->shared<platform::cloud::AuthClient>().signUp("ana@example.com", "Pass-word-1234",
                                                         [&](const auto& answer) { signedUp = answer.ok(); });
    world->drain();
    if (!signedUp) return fail("the sign-up failed");

    // Enough answered requests for the journal to be folded into the list, and writes past a snapshot.
    auto database = platform::cloud::Database::of(*device);
    if (auto error = database.setPersistenceEnabled(true)) return fail("persistence: " + error->text());
    for (int i = 0; i < 150; ++i) database.reference("notes/n" + std::to_string(i)).setValue(nlohmann::json{{"text", "note"}});
    world->drain();

    std::string failure;
    auto& push = device->shared<platform::cloud::PushClient>();
    push.requestPermission([](bool) {});
    push.subscribe("news", [&](const platform::OptionalError& error) {
        if (error) failure = "subscribe: " + error->text();
    });
    world->drain();
    if (!failure.empty()) return fail(failure);
    device->shared<platform::UserDefaults>().setString("used", "yes");

    // Still waiting for the network when the phone stops: three notes, which the start offline below folds
    // into the request list, and a fourth, which stays in the journal.
    world->setReachable(*device, false);
    for (int n = 1; n <= 3; ++n) database.reference("notes/offline" + std::to_string(n)).setValue(offlineNote(n));
    world->drain();
    return 0;
}

// The phone started again offline, which folds its journal into the list, and a fourth note written.
int startOffline(const platform::WorldOptions& options) {
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);
    world->setReachable(*device, false);
    auto database = platform::cloud::Database::of(*device);
    if (auto error = database.setPersistenceEnabled(true)) return fail("persistence, offline: " + error->text());
    database.reference("notes/offline4").setValue(offlineNote(4));
    world->drain();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--another-schema-version") return giveAnotherSchemaVersion(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--uncheckpointed-log") return leaveUncheckpointedLog(argv[2]);
    if (argc != 2) return fail("usage: used_data_folder <data folder> | --another-schema-version <store file> | --uncheckpointed-log <store file>");
    platform::WorldOptions options;
    options.dataFolder = std::filesystem::absolute(argv[1]);
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "8"}};
    if (const int failed = useOnline(options)) return failed;
    return startOffline(options);
}
