// Puts into the data folder given (as TANDIVO_DATA names it for the tandivo executable) what a member's use
// leaves there beyond a bare start: an account signed up and its session saved on the phone, a snapshot of
// the database beside its log, the phone's offline requests (three in its request list, two in its journal,
// each a note "written offline <n>") and its cache, its push registration and its
// user defaults. Through the same services and folder layout as the executable, so the files are the ones
// it keeps. With --another-schema-version <store file> it gives that SQLite file a schema version no build
// of ours has made, with --uncheckpointed-log <store file> leaves transactions in its write-ahead log, and
// with --nested-deep <kept file> puts a value nested 100,000 deep into that file, instead. Exits non-zero
// when a step fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/client.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/user_defaults.h"
#include "platform/store/sqlite_connection.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/nested_json.h"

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

// Puts a value nested 100,000 deep where the file's reader takes values (kept_files.table's "deep"): a
// record of its own added to a list or a journal, with a good check; a member added to a document (a
// window of its own in the phone's cache), its check made anew where it has one; in a file that holds no
// JSON, in place of its contents.
int nestDeep(const std::filesystem::path& file) {
    using tandivo::test::checkedLineOf;
    using tandivo::test::journalLineOf;
    const auto read = platform::readFile(file);
    if (!read) return fail("cannot read " + file.string());
    const std::string text = platform::textOf(*read);
    const std::string name = file.filename().string();
    const std::string deep = tandivo::test::nestedArrays(100000);
    const std::string deepPut = R"({"data":)" + deep + R"(,"path":"/deep","requestId":1000000,"type":"put"})";
    // The record's line right after the list's head line.
    const auto listed = [&](const std::string& record) {
        const size_t head = text.find('\n') + 1;
        return text.substr(0, head) + checkedLineOf(record) + ",\n" + text.substr(head);
    };
    // The object's text with the member "deep" first.
    const auto withMember = [&](const std::string& object) {
        return "{\"deep\":" + deep + (object.size() > 2 ? "," + object.substr(1) : "}");
    };
    std::string out;
    if (name == "requests.json") {
        out = listed(R"({"key":1000000,"message":)" + deepPut + "}");
    } else if (name == "user_defaults.json") {
        out = listed(R"({"key":"deep","value":)" + deep + "}");
    } else if (name == "accounts.json") {
        out = listed(R"({"session":"deep","uid":)" + deep + "}");
    } else if (name == "requests.log") {
        out = text + journalLineOf(R"({"made":)" + deepPut + R"(,"sequence":1000000})");
    } else if (name == "log") {
        out = text + journalLineOf(R"({"puts":[["/deep",)" + deep + R"(]],"sequence":1000000})");
    } else if (name == "cache.json") {
        const std::string windows = "\"windows\":[";
        const size_t at = text.find(windows);
        if (at == std::string::npos) return fail(file.string() + " holds no windows");
        const size_t after = at + windows.size();
        const std::string window = R"({"keys":[],"path":"/deep","query":)" + tandivo::test::nestedObjects(100000) + "}";
        out = text.substr(0, after) + window + (text[after] == ']' ? "" : ",") + text.substr(after);
    } else if (name == "auth_session.json") {
        const auto record = platform::checkedRecordOf(text);
        if (!record.is_object()) return fail(file.string() + " holds no record");
        out = checkedLineOf(withMember(record.dump()));
    } else if (name.ends_with(".json")) {
        out = withMember(text);
    } else {
        out = deep;
    }
    if (auto error = platform::writeFileAtomically(file, platform::bytesOf(out), 0600)) return fail(error->text());
    return 0;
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
    if (auto error = device->shared<platform::UserDefaults>().setString("used", "yes")) return fail("defaults: " + error->text());

    // Still waiting for the network when the phone stops: three notes, which the start offline below folds
    // into the request list, and a fourth and a fifth, which stay in the journal.
    world->setReachable(*device, false);
    for (int n = 1; n <= 3; ++n) database.reference("notes/offline" + std::to_string(n)).setValue(offlineNote(n));
    world->drain();
    return 0;
}

// The phone started again offline, which folds its journal into the list, and a fourth and a fifth note
// written.
int startOffline(const platform::WorldOptions& options) {
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);
    world->setReachable(*device, false);
    auto database = platform::cloud::Database::of(*device);
    if (auto error = database.setPersistenceEnabled(true)) return fail("persistence, offline: " + error->text());
    database.reference("notes/offline4").setValue(offlineNote(4));
    // Longer than the fourth's, so that no cut of the journal at a share of its length falls between them.
    auto fifth = offlineNote(5);
    fifth["after"] = "the fourth";
    database.reference("notes/offline5").setValue(fifth);
    world->drain();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--another-schema-version") return giveAnotherSchemaVersion(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--uncheckpointed-log") return leaveUncheckpointedLog(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--nested-deep") return nestDeep(argv[2]);
    if (argc != 2) {
        return fail("usage: used_data_folder <data folder> | --another-schema-version <store file> | --uncheckpointed-log <store file> | "
                    "--nested-deep <kept file>");
    }
    platform::WorldOptions options;
    options.dataFolder = std::filesystem::absolute(argv[1]);
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "8"}};
    if (const int failed = useOnline(options)) return failed;
    return startOffline(options);
}
