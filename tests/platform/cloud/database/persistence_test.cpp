#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/journal_file.h"
#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/file_text.h"
#include "tests/support/killed_process.h"
#include "tests/support/nested_json.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// Worlds made one after another on the same data folder, as the executable restarting on its embedded default.
class DatabasePersistenceTest : public ::testing::Test {
protected:
    tandivo::test::TempFolder folder;

    std::shared_ptr<World> startWorld() {
        WorldOptions options;
        options.dataFolder = folder.path();
        options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "4"}};
        return World::create(options);
    }
    std::filesystem::path logFile() const { return folder.path() / "database" / "log"; }

    // Writes value at path from device, counting the answers without error in answered.
    static void write(Device& device, const std::string& path, const json& value, int& answered) {
        Database::of(device).reference(path).setValue(value, [&answered](const OptionalError& error, const DatabaseReference&) {
            if (!error) ++answered;
        });
    }
};

TEST_F(DatabasePersistenceTest, TheTreeSurvivesARestart) {
    {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        auto messages = Database::of(*device).reference("conversations/c1/messages");
        for (int i = 0; i < 10; ++i) messages.child("m" + std::to_string(i)).setValue({{"text", "hello " + std::to_string(i)}});
        messages.child("m3").removeValue();
        Database::of(*device).reference("").updateChildValues({{"users/u1/online", true}, {"users/u2", {{"name", "Bo"}}}});
        world->drain();
    }
    auto world = startWorld();
    auto& server = world->shared<DatabaseServer>();
    EXPECT_EQ(server.value("conversations/c1/messages").size(), 9u);
    EXPECT_TRUE(server.value("conversations/c1/messages/m3").is_null());
    EXPECT_EQ(server.value("conversations/c1/messages/m9/text"), "hello 9");
    EXPECT_EQ(server.value("users"), json::parse(R"({"u1":{"online":true},"u2":{"name":"Bo"}})"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "database" / "snapshot.json"));

    // A client of the restarted World sees the same tree.
    auto device = world->makeDevice("phone");
    std::optional<json> seen;
    Database::of(*device).reference("users/u2/name").observeSingle(DatabaseEventType::Value,
        [&](const DataSnapshot& snapshot, const std::optional<std::string>&) { seen = snapshot.value(); });
    world->drain();
    EXPECT_EQ(seen, json("Bo"));
}

TEST_F(DatabasePersistenceTest, ATornLastWriteIsCutOffAndTheRestKept) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 6; ++i) server.setValue("n/" + std::to_string(i), i);  // a snapshot after 4, two in the log
    }
    {
        std::ofstream append(logFile(), std::ios::app);
        append << "0123456789abcdef {\"sequence\":7,\"puts\":[[\"/n/6\",6";  // a killed process, mid-line
    }
    {
        LogCapture log;
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        EXPECT_TRUE(log.contains("database: " + logFile().string() + " is damaged (48 bytes torn or unreadable); kept its 2 whole records, "
                                 "and the file as it was as log.damaged-1"));
        EXPECT_EQ(server.value("n"), json::parse("[0,1,2,3,4,5]"));
        EXPECT_FALSE(server.setValue("n/6", 60)) << "writes go on after the cut";
    }
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("n/6"), 60);
}

// A byte the disk changed in the middle of the log costs the write whose line it is in, and a line whose
// check holds but is no write costs itself: every whole write before and after is replayed, and the log
// is written anew without them (the file as it was kept aside), so the next start finds nothing damaged.
TEST_F(DatabasePersistenceTest, ADamagedLineCostsThatWriteOnlyAndADamagedSnapshotIsKeptAside) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 7; ++i) server.setValue("n/k" + std::to_string(i), i);  // a snapshot after 4, three in the log
    }
    std::string text = tandivo::test::fileText(logFile());
    const size_t second = text.find("/n/k5");
    ASSERT_NE(second, std::string::npos) << text;
    text[second + 4] = '9';  // still JSON, and a write (to n/k9): only its check tells
    // Lines whose check holds but that are no write, and a whole write whose separator the disk changed.
    for (const char* noWrite : {"[1, 2, 3]", R"({"puts":[]})", R"({"sequence":8})"}) text += platform::recordChecksum(noWrite) + " " + noWrite + "\n";
    const std::string write = R"({"puts":[["/n/k8",8]],"sequence":8})";
    text += platform::recordChecksum(write) + "#" + write + "\n";
    std::ofstream(logFile(), std::ios::trunc | std::ios::binary) << text;
    LogCapture log;
    {
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse(R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k6":6})"));
    }
    EXPECT_EQ(tandivo::test::fileText(folder.path() / "database" / "log.damaged-1"), text) << "the log as it was, kept aside";
    // A copy, never a second name of the log: a kept file with two is refused at the next start.
    EXPECT_EQ(std::filesystem::hard_link_count(logFile()), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(folder.path() / "database" / "log.damaged-1"), 1u);
    EXPECT_FALSE(platform::checkKeptFolder(folder.path()));
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find("damaged") != std::string::npos; }), 1);
    EXPECT_TRUE(log.contains("bytes torn or unreadable); kept its 2 whole records, and the file as it was as log.damaged-1"));
    log.clear();
    {
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n/k6"), 6);
        EXPECT_FALSE(world->shared<DatabaseServer>().setValue("n/k7", 7));
    }
    EXPECT_FALSE(log.contains("damaged")) << "the log written anew is whole";
    {
        std::ofstream snapshot(folder.path() / "database" / "snapshot.json", std::ios::trunc);
        snapshot << "{not json";
    }
    {
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse(R"({"k4":4,"k6":6,"k7":7})")) << "the log's writes since the last snapshot";
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "database" / "snapshot.json.damaged-1"));
        EXPECT_TRUE(log.contains("is damaged"));
    }
    // Of a snapshot's shape, with a tree that does not read: damaged all the same.
    const std::string unreadTree = R"({"sequence":99,"tree":{"n":{".sv":"no such value"}}})";
    std::ofstream(folder.path() / "database" / "snapshot.json", std::ios::trunc) << unreadTree;
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse(R"({"k4":4,"k6":6,"k7":7})")) << "the log's writes alone";
    EXPECT_EQ(tandivo::test::fileText(folder.path() / "database" / "snapshot.json.damaged-2"), unreadTree);
}

// A damaged journal that cannot be written anew (here the file-size limit refuses the copy and the rewrite)
// is left as it was, under its one name: a second name made to keep it aside would have the next start
// refuse the folder.
TEST_F(DatabasePersistenceTest, ADamagedJournalThatCannotBeWrittenAnewKeepsItsOneName) {
    const std::string whole = platform::recordChecksum("{}") + " {}\n";
    const std::string text = whole + whole + "0123456789abcdef {\"torn";
    std::filesystem::create_directories(logFile().parent_path());
    std::ofstream(logFile(), std::ios::binary) << text;
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !JournalFile::open(logFile(), {"{}", "{}"}).ok();
    }));
    EXPECT_EQ(tandivo::test::fileText(logFile()), text);
    EXPECT_EQ(std::filesystem::hard_link_count(logFile()), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logFile().parent_path()), {}), 1) << "nothing left beside it";
    EXPECT_FALSE(platform::checkKeptFolder(folder.path()));
}

TEST_F(DatabasePersistenceTest, EveryWriteAnsweredBeforeTheProcessIsKilledIsThereAfterIt) {
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        int answered = 0;
        for (int i = 0; i < 10; ++i) write(*device, "n/" + std::to_string(i), i, answered);
        world->drain();
        return answered == 10;
    }));
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse("[0,1,2,3,4,5,6,7,8,9]"));
}

// The Device keeps its unanswered requests in a journal: a kill at any moment loses none of them, and sends
// none it had seen answered again.
TEST_F(DatabasePersistenceTest, AKilledDeviceSendsExactlyTheRequestsItHadNotSeenAnsweredAfterARestart) {
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        if (Database::of(*device).setPersistenceEnabled(true)) return false;
        // Enough answered writes that the journal is folded into the list on the way.
        int answered = 0;
        for (int i = 0; i < 300; ++i) write(*device, "answered/" + std::to_string(i), i, answered);
        write(*device, "flag", "written by the phone", answered);
        world->drain();
        // Changed on the server since: an answered write sent again would undo these.
        auto& server = world->shared<DatabaseServer>();
        if (answered != 301 || server.setValue("answered", nullptr) || server.setValue("flag", "changed since")) return false;
        world->setReachable(*device, false);
        write(*device, "offline/first", 1, answered);
        Database::of(*device).reference("offline").updateChildValues({{"second", 2}});
        world->drain();
        return answered == 301;
    }));
    auto world = startWorld();
    auto device = world->makeDevice("phone");
    ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
    std::optional<json> shown;
    Database::of(*device).reference("offline").observeSingle(DatabaseEventType::Value,
        [&](const DataSnapshot& snapshot, const std::optional<std::string>&) { shown = snapshot.value(); });
    world->drain();
    auto& server = world->shared<DatabaseServer>();
    EXPECT_EQ(server.value("offline"), json::parse(R"({"first":1,"second":2})"));
    EXPECT_TRUE(server.value("answered").is_null());
    EXPECT_EQ(server.value("flag"), "changed since");
    EXPECT_EQ(shown, json::parse(R"({"first":1,"second":2})"));
}

// The list keeps one request a line: a byte the disk changed in the middle costs that request only, the
// ones before and after it go out, and the damaged list is kept aside as it was found.
TEST_F(DatabasePersistenceTest, ADamagedLineInTheRequestListCostsThatRequestOnly) {
    const auto list = folder.path() / "devices" / "phone" / "library" / "database" / "requests.json";
    {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        world->setReachable(*device, false);
        int answered = 0;
        for (int i = 1; i <= 3; ++i) write(*device, "offline/n" + std::to_string(i), i, answered);
        world->drain();
    }
    {
        // The first write of a start folds the journal into the list; this one stays in the journal.
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        world->setReachable(*device, false);
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        int answered = 0;
        write(*device, "offline/n4", 4, answered);
        world->drain();
    }
    std::string text;
    {
        std::ifstream in(list);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t second = text.find("/offline/n2");
    ASSERT_NE(second, std::string::npos) << text;
    text[second + 1] = '\x01';
    // Lines that read but are no request.
    text.insert(text.find('\n') + 1, "{\"other\":1},\n{\"key\":9},\n");
    std::ofstream(list, std::ios::trunc) << text;

    LogCapture log;
    auto world = startWorld();
    auto device = world->makeDevice("phone");
    ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
    Database::of(*device).reference("offline").keepSynced(true);
    world->drain();
    EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n3":3,"n4":4})"));
    EXPECT_TRUE(log.contains("(2 whole requests kept, 3 lines torn or unreadable); moved it aside as requests.json.damaged-1"));
    std::ifstream aside(list.string() + ".damaged-1");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
}

// As an older version kept it, a plain list on one line: whole, its requests go out; torn, it is kept aside
// as it was found with one log line, never read as a list of no requests and replaced unseen.
TEST_F(DatabasePersistenceTest, UnsentRequestsAnOlderVersionKeptAsAPlainListStillGoOut) {
    const json list = json::array({toJson(ClientMessage{PutMessage{7, "/notes/n1", {{"text", "kept"}}, nullptr}}),
                                   toJson(ClientMessage{MergeMessage{8, "/notes", {{"n2/text", "also kept"}}, nullptr}})});
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn" : "whole");
        std::filesystem::remove_all(folder.path());
        const auto file = folder.path() / "devices" / "phone" / "library" / "database" / "requests.json";
        std::filesystem::create_directories(file.parent_path());
        const std::string text = torn ? list.dump().substr(0, list.dump().size() - 7) : list.dump();
        std::ofstream(file) << text;

        LogCapture log;
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        Database::of(*device).reference("notes").keepSynced(true);
        world->drain();
        if (!torn) {
            EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"n1":{"text":"kept"},"n2":{"text":"also kept"}})"));
            EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-1"));
            continue;
        }
        EXPECT_TRUE(world->shared<DatabaseServer>().value("notes").is_null());
        EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), text);
        EXPECT_TRUE(log.contains("requests.json is damaged (0 whole requests kept, 1 lines torn or unreadable); moved it aside as requests.json.damaged-1"));
    }
}

// A value nested far deeper than the client ever writes, crafted into one of the phone's files with a good
// check where the file has one, and read as what it stands in for (a request's data, a window's query):
// refused with the record it is in, never copied (the copy would recurse until the stack ends the process,
// at every start). The file is kept aside as it was, with one log line, every whole request in it goes
// out, and the next start finds nothing damaged.
TEST_F(DatabasePersistenceTest, AValueNestedTooDeepInAPhoneFileIsKeptAsideAndTheNextStartIsClean) {
    using tandivo::test::checkedLineOf;
    using tandivo::test::journalLineOf;
    const std::string wholePut = toJson(ClientMessage{PutMessage{1, "/notes/n1", {{"text", "kept"}}, nullptr}}).dump();
    const std::string deepPut = R"({"data":)" + tandivo::test::nestedArrays(100000) + R"(,"path":"/notes/deep","requestId":2,"type":"put"})";
    struct Case {
        const char* file;
        std::string text;
        const char* told;
        json notes;
    };
    const Case cases[] = {
        {"requests.json",
         "{\"sequence\":2,\"requests\":[\n" + checkedLineOf(R"({"key":1,"message":)" + wholePut + "}") + ",\n" +
             checkedLineOf(R"({"key":2,"message":)" + deepPut + "}") + "\n]}\n",
         "requests.json is damaged (1 whole requests kept, 1 lines torn or unreadable); moved it aside as requests.json.damaged-1",
         json::parse(R"({"n1":{"text":"kept"}})")},
        {"requests.log",
         journalLineOf(R"({"made":)" + wholePut + R"(,"sequence":1})") + journalLineOf(R"({"made":)" + deepPut + R"(,"sequence":2})"),
         "kept its 1 whole records, and the file as it was as requests.log.damaged-1", json::parse(R"({"n1":{"text":"kept"}})")},
        {"cache.json",
         R"({"complete":[],"tree":null,"windows":[{"keys":[],"path":"/notes","query":)" + tandivo::test::nestedObjects(100000) + "}]}",
         "cache.json is damaged (not a cache); moved it aside as cache.json.damaged-1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(folder.path());
        const auto file = folder.path() / "devices" / "phone" / "library" / "database" / c.file;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.text;

        LogCapture log;
        for (const bool first : {true, false}) {
            auto world = startWorld();
            auto device = world->makeDevice("phone");
            ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
            Database::of(*device).reference("notes").keepSynced(true);
            world->drain();
            EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), c.notes);
            if (!first) break;
            EXPECT_TRUE(log.contains(c.told));
            EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), c.text);
            log.clear();
        }
        EXPECT_FALSE(log.contains("damaged")) << "the next start finds nothing damaged";
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-2"));
    }
}

}  // namespace
}  // namespace platform::cloud
