#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/journal_file.h"
#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/file_text.h"
#include "tests/support/json.h"
#include "tests/support/killed_process.h"
#include "tests/support/nested_json.h"
#include "tests/support/pending_stop.h"
#include "tests/support/plain_user.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// The lines of text, each with its line break.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The file with its lines (from 0) first and second swapped: two whole records, each with a good check, out of
// their order.
std::string swapLines(const std::filesystem::path& file, size_t first, size_t second) {
    auto lines = linesOf(tandivo::test::fileText(file));
    std::swap(lines.at(first), lines.at(second));
    std::string text;
    for (const auto& line : lines) text += line;
    std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
    return text;
}

// Worlds made one after another on the same data folder, as the executable restarting on its embedded default.
class DatabasePersistenceTest : public ::testing::Test {
protected:
    tandivo::test::TempFolder folder;
    std::map<std::string, std::string> settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "4"}};

    std::shared_ptr<World> startWorld() {
        WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
        options.settings = settings;
        return World::create(options);
    }
    std::filesystem::path logFile() const { return folder.path() / "database" / "log"; }
    std::filesystem::path phoneFile(const char* name) const { return folder.path() / "devices" / "phone" / "library" / "database" / name; }

    // The phone started with its database kept on disk, online or not, keeping synced in sync: with the queues
    // drained, it has read its files and sent what it could.
    std::pair<std::shared_ptr<World>, std::shared_ptr<Device>> startPhone(const std::string& synced, bool reachable = true) {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        world->setReachable(*device, reachable);
        EXPECT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        Database::of(*device).reference(synced).keepSynced(true);
        world->drain();
        return {world, device};
    }

    // Four requests made offline and kept on the phone: offline/n1 to n<listed> in the list, the rest in the
    // journal (with none listed, there is no list).
    void keepFourOfflineRequests(int listed = 3) {
        for (const auto& [first, last] : {std::pair{1, listed}, std::pair{listed + 1, 4}}) {
            // The start folds the journal into the list: the requests made after it stay in the journal.
            auto world = startWorld();
            auto device = world->makeDevice("phone");
            world->setReachable(*device, false);
            ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
            int answered = 0;
            for (int i = first; i <= last; ++i) write(*device, "offline/n" + std::to_string(i), i, answered);
            world->drain();
        }
    }

    // On the phone, notes/a1 written and answered, then changed on the cloud by another member, and notes/n1
    // to n<offline> written offline after it: the journal holds made a1, answered a1, then the requests made.
    void answerOneThenWriteOffline(int offline) {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        int answered = 0;
        write(*device, "notes/a1", "written by the phone", answered);
        world->drain();
        ASSERT_EQ(answered, 1);
        ASSERT_FALSE(world->shared<DatabaseServer>().setValue("notes/a1", "changed since"));
        world->setReachable(*device, false);
        for (int n = 1; n <= offline; ++n) write(*device, "notes/n" + std::to_string(n), n, answered);
        world->drain();
    }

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
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(server.setValue("n/" + std::to_string(i), i));  // a snapshot after 4, two in the log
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
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(server.setValue("n/k" + std::to_string(i), i));  // a snapshot after 4, three in the log
    }
    std::string text = tandivo::test::fileText(logFile());
    const size_t second = text.find("/n/k5");
    ASSERT_NE(second, std::string::npos) << text;
    text[second + 4] = '9';  // still JSON, and a write (to n/k9): only its check tells
    // Lines whose check holds but that are no write (writes that are no list, a write that is no pair or a pair
    // of another kind, whose path is no text or does not read, whose value makes no tree; no number, or one that
    // is no number), and a whole write whose separator the disk changed.
    for (const char* noWrite : {"[1, 2, 3]", R"({"puts":[]})", R"({"sequence":8})", R"({"puts":{"a":["/n/k9",9]},"sequence":9})",
                                R"({"puts":[["/n/k9"]],"sequence":9})", R"({"puts":[{"path":"/n/k9","value":9}],"sequence":9})", R"({"puts":[[5,9]],"sequence":9})", R"({"puts":[["/n/a#b",9]],"sequence":9})",
                                R"({"puts":[["/n/k9",{".sv":"no such value"}]],"sequence":9})", R"({"puts":[["/n/k9",9]]})",
                                R"({"puts":[["/n/k9",9]],"sequence":"9"})"}) {
        text += platform::recordChecksum(noWrite) + " " + noWrite + "\n";
    }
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
    // Of a snapshot's shape, with a tree that does not read, or without its number: damaged all the same.
    int aside = 1;
    for (const std::string shape : {R"({"sequence":99,"tree":{"n":{".sv":"no such value"}}})", R"({"tree":{"n":{"k0":0}}})"}) {
        SCOPED_TRACE(shape);
        std::ofstream(folder.path() / "database" / "snapshot.json", std::ios::trunc) << shape;
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse(R"({"k4":4,"k6":6,"k7":7})")) << "the log's writes alone";
        EXPECT_EQ(tandivo::test::fileText(folder.path() / "database" / ("snapshot.json.damaged-" + std::to_string(++aside))), shape);
    }
}

// A damaged snapshot that cannot be moved aside (its folder is not the plain user's to write into) leaves the
// tree off the disk for the run, the damage said: the log, read over an empty tree in its place, would take
// the run's writes as though that were the data, and a later start would build on them.
TEST_F(DatabasePersistenceTest, ADamagedSnapshotThatCannotBeMovedAsideKeepsTheRunOffTheDisk) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run the World as";
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(server.setValue("n/k" + std::to_string(i), i));  // a snapshot after 4, two in the log
    }
    const auto database = folder.path() / "database";
    std::ofstream(database / "snapshot.json", std::ios::trunc) << "{not json";
    const std::string logText = tandivo::test::fileText(logFile());
    tandivo::test::giveTo(*user, folder.path());
    if (::geteuid() == 0) ::chown(database.c_str(), 0, 0);
    ::chmod(database.c_str(), 0555);

    EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
        LogCapture log;
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        // Refused: acknowledged, it would be lost at the next start.
        if (!server.setValue("n/k9", 9)) return false;
        world->drain();
        return log.contains("The snapshot " + (database / "snapshot.json").string() + " is damaged and cannot be moved aside") &&
               tandivo::test::fileText(logFile()) == logText;
    })) << "the damage said, and the log left as it was";
    ::chmod(database.c_str(), 0755);
    EXPECT_EQ(tandivo::test::fileText(database / "snapshot.json"), "{not json");
    EXPECT_EQ(tandivo::test::fileText(logFile()), logText);
}

// A damaged cache that cannot be moved aside (its folder is not the plain user's to write into) is left as it
// is, and the requests made meanwhile are still kept: the journal is written in place.
TEST_F(DatabasePersistenceTest, ADamagedCacheThatCannotBeMovedAsideStillLeavesTheRequestsKept) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run the World as";
    { auto [world, device] = startPhone("notes"); }
    const auto database = phoneFile("cache.json").parent_path();
    std::ofstream(phoneFile("cache.json"), std::ios::trunc) << "{not a cache";
    std::ofstream(phoneFile("requests.log"), std::ios::app);
    tandivo::test::giveTo(*user, folder.path());
    if (::geteuid() == 0) ::chown(database.c_str(), 0, 0);
    ::chmod(database.c_str(), 0555);

    EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
        LogCapture log;
        auto [world, device] = startPhone("notes", false);
        int answered = 0;
        write(*device, "notes/n1", 1, answered);
        world->drain();
        return log.contains("cache.json is damaged (not a cache) and cannot be moved aside") && answered == 0;
    })) << "the damage said, the write kept offline";
    ::chmod(database.c_str(), 0755);
    EXPECT_EQ(tandivo::test::fileText(phoneFile("cache.json")), "{not a cache");
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"n1":1})"));
}

// A log that is there but cannot be read (a folder in its place) keeps the tree off the disk for the run, and
// then nothing is served: an empty tree shown to members while the disk holds theirs, and writes acknowledged
// that the next start never sees, would be a failure answered as success. Every read and write a member's
// client asks for, and every write of the World's, is answered with the error; the files stay as they were.
TEST_F(DatabasePersistenceTest, ALogThatCannotBeReadServesNothingAndAcknowledgesNoWrite) {
    {
        auto world = startWorld();
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(world->shared<DatabaseServer>().setValue("n/k" + std::to_string(i), i));  // a snapshot
    }
    const auto snapshot = folder.path() / "database" / "snapshot.json";
    const std::string snapshotText = tandivo::test::fileText(snapshot);
    std::filesystem::remove(logFile());
    std::filesystem::create_directory(logFile());

    auto world = startWorld();
    auto& server = world->shared<DatabaseServer>();
    const Error unkept = server.unkept().value_or(Error{});
    EXPECT_NE(unkept.description.find(logFile().string()), std::string::npos) << "names the log: " << unkept.text();
    EXPECT_TRUE(server.setValue("n/k9", 9)) << "the World's own write";
    auto device = world->makeDevice("phone");
    const auto reference = Database::of(*device).reference("n");
    std::map<std::string, OptionalError> answers;
    const auto written = [&answers](const char* what) {
        return [&answers, what](const OptionalError& error, const DatabaseReference&) { answers[what] = error; };
    };
    reference.observeSingle(
        DatabaseEventType::Value, [&answers](const auto&, const auto&) { answers["read"] = std::nullopt; },
        [&answers](const Error& error) { answers["read"] = error; });
    reference.child("k9").setValue(9, written("set"));
    reference.updateChildValues({{"k8", 8}}, written("update"));
    reference.child("k7").onDisconnectSetValue(7, written("on disconnect"));
    reference.child("k0").runTransaction([](const json& current) -> std::optional<json> { return current.is_number() ? current.get<int>() + 1 : 1; },
                                         [&answers](const OptionalError& error, bool committed, const DataSnapshot&) {
                                             answers["transaction"] = committed ? std::nullopt : error;
                                         });
    world->drain();

    for (const char* what : {"read", "set", "update", "on disconnect", "transaction"}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(answers.contains(what)) << "answered";
        ASSERT_TRUE(answers[what]) << "refused";
        EXPECT_EQ(answers[what]->code, static_cast<int64_t>(DatabaseError::Unavailable)) << answers[what]->text();
    }
    EXPECT_EQ(server.value("n"), json(nullptr)) << "nothing written in memory either";
    world.reset();
    EXPECT_EQ(tandivo::test::fileText(snapshot), snapshotText);
    EXPECT_TRUE(std::filesystem::is_directory(logFile()));
}

// A damaged journal that cannot be kept aside, or written anew (here the file-size limit refuses the copy,
// and the rewrite too, or the copy alone, which the journal's damage makes larger than what is kept), is
// left as it was, under its one name: written anew, what the damage left would be gone with no copy of it,
// and a second name made to keep it aside would have the next start refuse the folder.
TEST_F(DatabasePersistenceTest, ADamagedJournalThatCannotBeCopiedAsideOrWrittenAnewIsLeftAsItWas) {
    const std::string whole = platform::recordChecksum("{}") + " {}\n";
    struct Case {
        const char* what;
        std::string text;
        rlim_t limit;
    };
    const Case cases[] = {
        {"neither copied nor written anew", whole + whole + "0123456789abcdef {\"torn", 1},
        {"written anew, but not copied", whole + whole + "0123456789abcdef {" + std::string(1000, 'x') + "\n", 200},
    };
    std::filesystem::create_directories(logFile().parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(logFile(), std::ios::binary | std::ios::trunc) << c.text;
        ASSERT_TRUE(tandivo::test::runThenKill([&] {
            return tandivo::test::limitFileSizes(c.limit) && !JournalFile::open(logFile(), {"{}", "{}"}).ok();
        }));
        EXPECT_EQ(tandivo::test::fileText(logFile()), c.text);
        EXPECT_EQ(std::filesystem::hard_link_count(logFile()), 1u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logFile().parent_path()), {}), 1) << "nothing left beside it";
        EXPECT_FALSE(platform::checkKeptFolder(folder.path()));
    }
}

// A line too short to hold a checksum is damaged, whatever stands after it in the file: here the next line has
// a space where a record's separator would stand, counted from the short line's start.
TEST_F(DatabasePersistenceTest, ALineTooShortForAChecksumIsDamagedWhateverFollowsIt) {
    std::filesystem::create_directories(logFile().parent_path());
    std::ofstream(logFile(), std::ios::binary) << "ab\n" << "0123456789abc def\n" << platform::recordChecksum("{}") << " {}\n";
    const auto lines = JournalFile::read(logFile(), {uint64_t(1) << 20, "database"});
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.value->records, std::vector<std::string>{"{}"});
    EXPECT_EQ(lines.value->damaged.size(), 2u);
}

// The file is read in pieces: a record that a piece's end cuts in two is read whole all the same, and the
// next line is read from its own start.
TEST_F(DatabasePersistenceTest, ARecordThatAPieceOfTheReadEndsInIsReadWhole) {
    std::filesystem::create_directories(logFile().parent_path());
    std::vector<std::string> written;
    std::ofstream file(logFile(), std::ios::binary);
    for (int i = 0; i < 100; ++i) {  // about 100 KB: more than one piece
        written.push_back("{\"n\":" + std::to_string(i) + ",\"text\":\"" + std::string(1000, 'x') + "\"}");
        file << platform::recordChecksum(written.back()) << ' ' << written.back() << '\n';
    }
    file.close();
    const auto lines = JournalFile::read(logFile(), {uint64_t(1) << 20, "database"});
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.value->records, written);
    EXPECT_EQ(lines.value->damaged, std::vector<std::string>{});
}

// A journal that is there but cannot be read (here a folder in its place) is an error, never taken for an
// empty one: the journal then written anew would lose every record it holds.
TEST_F(DatabasePersistenceTest, AJournalThatCannotBeReadIsAnError) {
    std::filesystem::create_directories(logFile());
    EXPECT_FALSE(JournalFile::read(logFile(), {uint64_t(1) << 20, "database"}).ok());
    EXPECT_TRUE(std::filesystem::is_directory(logFile()));
}

// A record the disk takes only in part (here the file-size limit stops it halfway; a full disk the same) is
// an error to the writer and cut off, so the next record does not follow a torn one; and the failing write is
// never tried again without end. A write a signal interrupts before a byte went out is tried again: a journal
// on a slow disk or a pipe loses no record to a signal.
TEST_F(DatabasePersistenceTest, AWriteTheDiskTakesInPartIsCutOffAndOneASignalInterruptsIsMadeAgain) {
    const std::string whole = platform::recordChecksum("{}") + " {}\n";
    std::filesystem::create_directories(logFile().parent_path());
    std::ofstream(logFile(), std::ios::binary) << whole;
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        ::alarm(10);  // a write that fails tried again without end: the test ends, failing, instead of waiting for ever
        auto journal = JournalFile::open(logFile(), {"{}"});
        return journal.ok() && tandivo::test::limitFileSizes(whole.size() + 10) && (*journal.value)->append(R"({"n":")" + std::string(100, 'x') + "\"}");
    }));
    EXPECT_EQ(tandivo::test::fileText(logFile()), whole) << "the part that went out, cut off";

    // A pipe in the journal's place, already full: the record's write waits until the signal breaks it off.
    const auto pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    size_t filled = 0;
    for (const std::string block(4096, 'f');;) {
        const ssize_t written = ::write(filler, block.data(), block.size());
        if (written <= 0) break;
        filled += static_cast<size_t>(written);
    }
    ::close(filler);
    static std::atomic<bool> interrupted;
    interrupted = false;
    struct sigaction onSignal {};
    onSignal.sa_handler = [](int) { interrupted = true; };  // no SA_RESTART: the write ends with EINTR
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &onSignal, &before), 0);
    auto journal = JournalFile::open(pipe, {});
    ASSERT_TRUE(journal.ok());
    const pthread_t writer = ::pthread_self();
    const long writerThread = ::syscall(SYS_gettid);
    std::string drained;
    std::thread drain([&] {
        // Once the writer waits in write(), the signal; once it was taken, the pipe emptied to its end.
        const auto inWrite = [&] {
            std::ifstream call("/proc/self/task/" + std::to_string(writerThread) + "/syscall");
            long number = -1;
            return call >> number && number == SYS_write;
        };
        while (!inWrite()) std::this_thread::yield();
        ::pthread_kill(writer, SIGUSR1);
        while (!interrupted) std::this_thread::yield();
        ::fcntl(reader, F_SETFL, 0);
        char buffer[4096];
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) != 0;) {
            if (got > 0) drained.append(buffer, static_cast<size_t>(got));
        }
    });
    const auto error = (*journal.value)->append("{}");
    journal.value->reset();  // the pipe's last writer gone: its reader sees the end
    drain.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    ::close(reader);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(error) << error->text();
    EXPECT_EQ(drained.size(), filled + whole.size());
    EXPECT_EQ(drained.substr(filled), whole);
}

// A journal of one unbroken line (here half a gigabyte: a start, then zeros) is read holding only that
// line's start, whether a checksum begins it or not: no record is ever that long, so this line is none.
TEST_F(DatabasePersistenceTest, AnUnbrokenLineIsReadHoldingOnlyItsStart) {
    for (const std::string start : {"", "0123456789abcdef "}) {
        SCOPED_TRACE("the line starts with \"" + start + "\"");
        std::filesystem::create_directories(logFile().parent_path());
        std::ofstream(logFile(), std::ios::trunc) << start;
        std::filesystem::resize_file(logFile(), uint64_t(512) << 20);
        EXPECT_TRUE(tandivo::test::runThenKill([&] {
            // What the process holds now and 256 MiB more: half the line.
            std::ifstream status("/proc/self/status");
            uint64_t heldKiB = 0;
            for (std::string word; status >> word;) {
                if (word == "VmData:" && status >> heldKiB) break;
            }
            const rlim_t bytes = (heldKiB << 10) + (uint64_t(256) << 20);
            rlimit limit{bytes, bytes};
            if (heldKiB == 0 || ::setrlimit(RLIMIT_DATA, &limit) != 0) return false;
            const auto lines = JournalFile::read(logFile(), {uint64_t(1) << 30, "database"});
            return lines.ok() && lines.value->records.empty() && lines.value->damaged.empty();
        }));
    }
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

// A snapshot the disk refuses (here the file-size limit, as on a full disk) leaves the log it would have
// replaced as it is: emptied, the writes it holds since the last snapshot would be gone, that snapshot
// holding none of them.
TEST_F(DatabasePersistenceTest, ASnapshotThatCannotBeWrittenLeavesTheLogItWouldHaveReplaced) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        ASSERT_FALSE(server.setValue("big", std::string(3000, 'b')));
        for (int i = 1; i <= 3; ++i) ASSERT_FALSE(server.setValue("old/k" + std::to_string(i), i));  // a snapshot after 4
    }
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        // Past the limit, the next snapshot (the big value and all) cannot be written; the log's lines can.
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        if (!tandivo::test::limitFileSizes(1000)) return false;
        for (int i = 1; i <= 4; ++i) {
            if (server.setValue("new/k" + std::to_string(i), i)) return false;
        }
        return true;
    }));
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("new"), json::parse(R"({"k1":1,"k2":2,"k3":3,"k4":4})"));
    EXPECT_EQ(world->shared<DatabaseServer>().value("old"), json::parse(R"({"k1":1,"k2":2,"k3":3})"));
}

// The cloud's files against what a start reads of them, lowered to 8,192 bytes by the World's setting, with
// no snapshot due by count. Values of 1,000 bytes under new keys go in while the snapshot holding them fits:
// eight of them (8,093 bytes), the ninth refused as too large with nothing of it kept, a removal still going
// in. Then, on a fresh tree, one value written over and over (the log alone grows) is written as a snapshot
// before the log passes the bound. Each next start reads every write kept, and sets nothing aside.
TEST_F(DatabasePersistenceTest, AWritePastWhatAStartReadsIsFoldedIntoASnapshotOrRefused) {
    settings["database.snapshotEvery"] = "100000";
    settings["database.maxFileBytes"] = "8192";
    const std::string thousand(1000, 'v');
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int n = 1; n <= 8; ++n) ASSERT_FALSE(server.setValue("n/k" + std::to_string(n), thousand)) << n;
        const auto refused = server.setValue("n/k9", thousand);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->code, static_cast<int>(DatabaseError::WriteTooLarge));
        EXPECT_NE(refused->description.find("past the 8192 its next start reads"), std::string::npos) << refused->description;
        EXPECT_TRUE(server.value("n/k9").is_null());
        ASSERT_FALSE(server.setValue("n/k1", nullptr));
    }
    {
        LogCapture log;
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ(server.value("n").size(), 7u);
        EXPECT_EQ(server.value("n/k8"), thousand);
        EXPECT_TRUE(server.value("n/k9").is_null());
    }
    std::filesystem::remove_all(folder.path() / "database");
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int n = 1; n <= 40; ++n) ASSERT_FALSE(server.setValue("again", std::to_string(n) + thousand)) << n;
        EXPECT_LE(std::filesystem::file_size(logFile()), 8192u);
    }
    EXPECT_LE(std::filesystem::file_size(folder.path() / "database" / "snapshot.json"), 8192u);
    LogCapture log;
    auto world = startWorld();
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(world->shared<DatabaseServer>().value("again"), "40" + thousand);
}

// A snapshot that cannot be written (a folder stands in its place while the World runs) with what a start
// reads of the log set to 4,096 bytes: small writes go on into the log until it would pass that, and are
// refused from then on; the next start (the folder gone) reads every write answered, and sets nothing aside.
TEST_F(DatabasePersistenceTest, ALogWhoseSnapshotCannotBeWrittenRefusesWritesPastItsBound) {
    settings["database.snapshotEvery"] = "100000";
    settings["database.maxFileBytes"] = "4096";
    const auto snapshot = folder.path() / "database" / "snapshot.json";
    int answered = 0;
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        ASSERT_TRUE(std::filesystem::create_directory(snapshot));
        for (; answered < 1000 && !server.setValue("n/k" + std::to_string(answered + 1), answered + 1); ++answered) {}
        ASSERT_LT(answered, 1000) << "never refused";
        EXPECT_LE(std::filesystem::file_size(logFile()), 4096u);
    }
    std::filesystem::remove(snapshot);
    EXPECT_GE(answered, 20);
    LogCapture log;
    auto world = startWorld();
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(world->shared<DatabaseServer>().value("n").size(), static_cast<size_t>(answered));
}

// A write the server's setting lets through that is longer than a line the log reads as one record (64 MiB):
// kept in a snapshot, never as a line the next start would pass over, and the writes after it in the log.
TEST_F(DatabasePersistenceTest, AWriteLongerThanALineTheLogReadsIsKeptInASnapshot) {
    settings["database.snapshotEvery"] = "100000";
    settings["database.maxWriteBytes"] = "100000000";
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        ASSERT_FALSE(server.setValue("small", 1));
        ASSERT_FALSE(server.setValue("long", std::string(67'200'000, 'l')));
        ASSERT_FALSE(server.setValue("after", 2));
    }
    LogCapture log;
    auto world = startWorld();
    auto& server = world->shared<DatabaseServer>();
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(server.value("long").get_ref<const std::string&>().size(), 67'200'000u);
    EXPECT_EQ(server.value("small"), 1);
    EXPECT_EQ(server.value("after"), 2);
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

// A list that cannot be written anew (the disk is full) leaves the journal it would have replaced as it is:
// emptied, the requests it holds would be gone, the list holding none of them.
TEST_F(DatabasePersistenceTest, AListThatCannotBeWrittenLeavesTheJournalItWouldHaveReplaced) {
    const auto journal = phoneFile("requests.log");
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        world->setReachable(*device, false);
        if (Database::of(*device).setPersistenceEnabled(true)) return false;
        int answered = 0;
        for (int i = 1; i <= 3; ++i) write(*device, "offline/n" + std::to_string(i), i, answered);
        world->drain();
        // The next record fits in the journal no more than the list of all four, which is then due.
        std::error_code failure;
        const auto size = std::filesystem::file_size(journal, failure);
        if (failure || !tandivo::test::limitFileSizes(size + 10)) return false;
        write(*device, "offline/n4", 4, answered);
        world->drain();
        return !std::filesystem::exists(phoneFile("requests.json"));
    }));
    auto [world, device] = startPhone("offline");
    EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n2":2,"n3":3})"));
}

// A stop asked while the phone reads its files, as the executable asks its reads to end on one: the store
// keeps nothing of the run, whichever file the stop came in (the cache, the list when there is no cache, or
// the journal when there is neither), the files stay as they were, and the next start sends every request
// they hold.
TEST_F(DatabasePersistenceTest, AStopWhileThePhonesFilesAreReadLeavesThemAsTheyWere) {
    platform::endKeptReadsOnStop();
    struct Case {
        const char* in;
        bool cache;
        int listed;  // of the four requests, those in the list
    };
    for (const Case& c : {Case{"in the cache", true, 3}, Case{"in the list", false, 3}, Case{"in the journal", false, 0}}) {
        SCOPED_TRACE(c.in);
        std::filesystem::remove_all(folder.path());
        keepFourOfflineRequests(c.listed);
        if (c.cache) std::ofstream(phoneFile("cache.json")) << R"({"complete":[],"tree":null,"windows":[]})";
        else std::filesystem::remove(phoneFile("cache.json"));
        std::map<std::string, std::string> before;
        for (const char* name : {"cache.json", "requests.json", "requests.log"}) {
            if (std::filesystem::exists(phoneFile(name))) before[name] = tandivo::test::fileText(phoneFile(name));
        }
        {
            tandivo::test::PendingStop stop;
            LogCapture log;
            auto [world, device] = startPhone("offline", false);
            int answered = 0;
            write(*device, "offline/n5", 5, answered);
            world->drain();
            EXPECT_TRUE(log.contains("was left unread, since a stop was asked while it was read"));
        }
        for (const auto& [name, text] : before) EXPECT_EQ(tandivo::test::fileText(phoneFile(name.c_str())), text) << name;
        auto [world, device] = startPhone("offline");
        EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4})"));
    }
}

// The list keeps one request a line: a byte the disk changed in the middle costs that request only, the
// ones before and after it go out, and the damaged list is kept aside as it was found.
TEST_F(DatabasePersistenceTest, ADamagedLineInTheRequestListCostsThatRequestOnly) {
    const auto list = phoneFile("requests.json");
    keepFourOfflineRequests();
    std::string text = tandivo::test::fileText(list);
    const size_t second = text.find("/offline/n2");
    ASSERT_NE(second, std::string::npos) << text;
    text[second + 1] = '\x01';
    // Lines that read but are no request: a request under a key that is no number a request is kept by (the
    // process never ends on one, and no request goes out from it).
    const std::string put9 = toJson(ClientMessage{PutMessage{9, "/offline/n9", 9, nullptr}}).dump();
    text.insert(text.find('\n') + 1, "{\"other\":1},\n{\"key\":9},\n{\"key\":\"9\",\"message\":" + put9 + "},\n{\"key\":-9,\"message\":" + put9 +
                                          "},\n");
    // A head without its check (as an older version wrote it) whose number is no number: the keys still read
    // number the requests.
    text.replace(0, text.find('\n'), R"({"sequence":"4","requests":[)");
    std::ofstream(list, std::ios::trunc) << text;

    LogCapture log;
    auto [world, device] = startPhone("offline");
    EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n3":3,"n4":4})"));
    EXPECT_TRUE(log.contains("(2 whole requests kept, 6 lines torn or unreadable); moved it aside as requests.json.damaged-1"));
    std::ifstream aside(list.string() + ".damaged-1");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
}

// A list the disk left empty holds no request: kept aside, and the request the journal holds still goes out.
TEST_F(DatabasePersistenceTest, AnEmptyRequestListIsKeptAsideAndTheJournalsRequestGoesOut) {
    keepFourOfflineRequests();
    std::ofstream(phoneFile("requests.json"), std::ios::trunc);
    auto [world, device] = startPhone("offline");
    EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n4":4})"));
    EXPECT_EQ(tandivo::test::fileText(phoneFile("requests.json").string() + ".damaged-1"), "");
}

// As an older version kept it, a plain list on one line: whole, its requests go out; torn, or holding a
// request that does not read, it is kept aside as it was found with one log line, and the requests that
// read whole still go out.
TEST_F(DatabasePersistenceTest, UnsentRequestsAnOlderVersionKeptAsAPlainListStillGoOut) {
    const json first = toJson(ClientMessage{PutMessage{7, "/notes/n1", {{"text", "kept"}}, nullptr}});
    const json second = toJson(ClientMessage{MergeMessage{8, "/notes", {{"n2/text", "also kept"}}, nullptr}});
    const std::string whole = json::array({first, second}).dump();
    struct Case {
        std::string name;
        std::string text;
        json notes;
        std::string told;  // "" when the list is not set aside
    };
    const Case cases[] = {
        {"whole", whole, json::parse(R"({"n1":{"text":"kept"},"n2":{"text":"also kept"}})"), ""},
        {"torn", whole.substr(0, whole.size() - 7), json::parse(R"({"n1":{"text":"kept"}})"), "1 whole requests kept, 1 lines torn or unreadable"},
        {"a request that does not read", json::array({first, json{{"type", "put"}, {"path", 5}}, second}).dump(),
         json::parse(R"({"n1":{"text":"kept"},"n2":{"text":"also kept"}})"), "2 whole requests kept, 1 lines torn or unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        const auto file = folder.path() / "devices" / "phone" / "library" / "database" / "requests.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << c.text;

        LogCapture log;
        auto [world, device] = startPhone("notes");
        EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), c.notes);
        if (c.told.empty()) {
            EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-1"));
            continue;
        }
        EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), c.text);
        EXPECT_TRUE(log.contains("requests.json is damaged (" + c.told + "); moved it aside as requests.json.damaged-1"));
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
            auto [world, device] = startPhone("notes");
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

// Two whole records out of their order, and one repeated, in the cloud's log: each write is replayed once,
// in the order it was made (out of it, the earlier one would be passed over, or undo the later one); the log
// is kept aside as it was and written anew in order, and the next start finds nothing damaged.
TEST_F(DatabasePersistenceTest, RecordsOutOfTheirOrderInTheLogAreReplayedInIt) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(server.setValue("n/k" + std::to_string(i), i));  // a snapshot after 4
        EXPECT_FALSE(server.setValue("n/k4", 4));
        EXPECT_FALSE(server.setValue("n/x", "first"));
        EXPECT_FALSE(server.setValue("n/x", "second"));
    }
    const std::string sound = tandivo::test::fileText(logFile());
    ASSERT_EQ(linesOf(sound).size(), 3u) << sound;
    std::string damaged = swapLines(logFile(), 0, 2);
    damaged += linesOf(sound).at(1);
    std::ofstream(logFile(), std::ios::trunc | std::ios::binary) << damaged;
    LogCapture log;
    {
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse(R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"x":"second"})"));
    }
    EXPECT_EQ(tandivo::test::fileText(logFile().string() + ".damaged-1"), damaged);
    EXPECT_EQ(tandivo::test::fileText(logFile()), sound) << "written anew in order, each record once";
    EXPECT_TRUE(log.contains("records repeated or out of their order); kept its 3 whole records, and the file as it was as log.damaged-1"));
    log.clear();
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("n/x"), "second");
    EXPECT_FALSE(log.contains("damaged"));
}

// The phone's journal with a request's answer out of its place, after a request made later: replayed in
// order, the answered request stays answered (never sent again over what another member wrote since), and
// each unanswered one goes out once.
TEST_F(DatabasePersistenceTest, RecordsOutOfTheirOrderInTheRequestJournalAreReplayedInIt) {
    ASSERT_NO_FATAL_FAILURE(answerOneThenWriteOffline(2));
    // made a1, answered a1, made n1, made n2: the answer after n1.
    const std::string damaged = swapLines(phoneFile("requests.log"), 1, 2);
    LogCapture log;
    {
        auto [world, device] = startPhone("notes");
        EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"a1":"changed since","n1":1,"n2":2})"));
    }
    EXPECT_EQ(tandivo::test::fileText(phoneFile("requests.log").string() + ".damaged-1"), damaged);
    EXPECT_TRUE(log.contains("records repeated or out of their order); kept its 4 whole records, and the file as it was as requests.log.damaged-1"));
    log.clear();
    auto world = startWorld();
    auto device = world->makeDevice("phone");
    ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
    world->drain();
    EXPECT_FALSE(log.contains("damaged"));
}

// A byte the disk changed in the record of an answer: the request it answered may have reached the cloud,
// and another member may have written over it since, so it is never sent again (the log line names it). A
// byte changed in the record of a request made costs that request only: the others still go out.
TEST_F(DatabasePersistenceTest, ARequestWhoseAnswerIsLostIsNotSentAgain) {
    struct Case {
        const char* what;
        const char* changed;  // online: the requests answered before the stop, and this one changed since by another member
        const char* damage;   // the text of the record whose byte changes, and the byte
        size_t at;
        json notes;
        const char* told;     // the log line's end, or nothing
    };
    const Case cases[] = {
        {"an answer lost", "notes/n3", R"({"answered":5,"sequence":6})", 12, json::parse(R"({"n1":1,"n2":2,"n3":"changed since","n4":4,"n5":5})"),
         "lost a record that may have answered a request made before it; not sent again: /notes/n3"},
        // No record after it shows its number missing.
        {"the journal's last line, an answer, lost", "notes/n5", R"({"answered":9,"sequence":10})", 12,
         json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4,"n5":"changed since"})"),
         "lost a record that may have answered a request made before it; not sent again: /notes/n5"},
        {"a request made lost", nullptr, R"({"made":{"data":3,"path":"/notes/n3","requestId":3,"type":"put"},"sequence":3})", 16,
         json::parse(R"({"n1":1,"n2":2,"n4":4,"n5":5})"), nullptr},
        {"the journal's last line, a request made, lost", nullptr,
         R"({"made":{"data":5,"path":"/notes/n5","requestId":5,"type":"put"},"sequence":5})", 16,
         json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4})"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path());
        {
            auto world = startWorld();
            auto device = world->makeDevice("phone");
            ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
            world->setReachable(*device, c.changed != nullptr);
            int answered = 0;
            for (int n = 1; n <= 5; ++n) {
                write(*device, "notes/n" + std::to_string(n), n, answered);
                world->drain();
            }
            if (c.changed) {
                ASSERT_FALSE(world->shared<DatabaseServer>().setValue(c.changed, "changed since"));
            }
        }
        std::string text = tandivo::test::fileText(phoneFile("requests.log"));
        const size_t at = text.find(c.damage);
        ASSERT_NE(at, std::string::npos) << text;
        text[at + c.at] ^= 1;
        std::ofstream(phoneFile("requests.log"), std::ios::trunc | std::ios::binary) << text;

        LogCapture log;
        auto [world, device] = startPhone("notes");
        EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), c.notes);
        EXPECT_EQ(tandivo::test::fileText(phoneFile("requests.log").string() + ".damaged-1"), text);
        if (c.told) {
            EXPECT_TRUE(log.contains(c.told));
        } else {
            EXPECT_FALSE(log.contains("not sent again"));
        }
    }
}

// Records the list already holds, left in the journal by a run that ended before it emptied it, one of them
// lost: the gap they leave holds no request back, since the list holds what they did.
TEST_F(DatabasePersistenceTest, ALostRecordThatTheListHoldsHoldsNoRequestBack) {
    keepFourOfflineRequests();
    const auto journal = phoneFile("requests.log");
    const auto made = [](const std::string& n) {
        return tandivo::test::journalLineOf(R"({"made":{"data":)" + n + R"(,"path":"/offline/n)" + n + R"(","requestId":)" + n +
                                            R"(,"type":"put"},"sequence":)" + n + "}");
    };
    const std::string text = made("1") + made("3") + tandivo::test::fileText(journal);
    std::ofstream(journal, std::ios::trunc | std::ios::binary) << text;

    LogCapture log;
    auto [world, device] = startPhone("offline");
    EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4})"));
    EXPECT_FALSE(log.contains("not sent again"));
}

// A request answered before the list was written anew (so the list no longer holds it), its record left in
// the journal by a run that ended before it emptied it and its answer's record lost: the list's number says
// it is done, and it is never sent again over what another member wrote since.
TEST_F(DatabasePersistenceTest, ARequestTheListNoLongerHoldsIsNotSentAgainFromTheJournal) {
    ASSERT_NO_FATAL_FAILURE(answerOneThenWriteOffline(1));
    // made a1 (1), answered a1 (2), made n1 (3): folded at this start into a list holding n1 alone.
    startPhone("notes", false);
    const auto journal = phoneFile("requests.log");
    ASSERT_EQ(tandivo::test::fileText(journal), "");
    std::ofstream(journal, std::ios::trunc | std::ios::binary)
        << tandivo::test::journalLineOf(R"({"made":{"data":"written by the phone","path":"/notes/a1","requestId":1,"type":"put"},"sequence":1})");

    auto [world, device] = startPhone("notes");
    EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"a1":"changed since","n1":1})"));
}

// The journal there but not a file the phone can use (here a folder in its place): the phone keeps nothing on
// disk for the run, and every file is left as it was, a damaged cache beside it too (moved aside, it would be
// the one file of the state changed by a run that keeps none of it).
TEST_F(DatabasePersistenceTest, AnUnusableJournalLeavesADamagedCacheBesideItAsItWas) {
    keepFourOfflineRequests();
    std::ofstream(phoneFile("cache.json"), std::ios::trunc) << "not a cache";
    std::filesystem::remove(phoneFile("requests.log"));
    std::filesystem::create_directory(phoneFile("requests.log"));
    const std::string list = tandivo::test::fileText(phoneFile("requests.json"));

    LogCapture log;
    auto [world, device] = startPhone("offline", false);
    int answered = 0;
    write(*device, "offline/n5", 5, answered);
    world->drain();
    EXPECT_TRUE(log.contains("the saved state cannot be used and is left as it is"));
    EXPECT_EQ(tandivo::test::fileText(phoneFile("cache.json")), "not a cache");
    EXPECT_FALSE(std::filesystem::exists(phoneFile("cache.json.damaged-1")));
    EXPECT_EQ(tandivo::test::fileText(phoneFile("requests.json")), list);
    EXPECT_TRUE(std::filesystem::is_directory(phoneFile("requests.log")));
}

// The list's head and its format told by more than one byte: a number of the head raised (every request
// the journal holds would be taken as one the list already held), or its first byte made the older plain
// list's (none of its requests would read). Either way the list is kept aside, and every request goes out.
TEST_F(DatabasePersistenceTest, AByteChangedInTheRequestListsHeadCostsNoRequest) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"a number of the head raised", [](std::string& text) { text[text.find("\"sequence\":3") + 11] = '9'; }},
        {"the first byte the older list's", [](std::string& text) { text[0] = '['; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path());
        keepFourOfflineRequests();
        std::string text = tandivo::test::fileText(phoneFile("requests.json"));
        c.damage(text);
        std::ofstream(phoneFile("requests.json"), std::ios::trunc | std::ios::binary) << text;

        LogCapture log;
        auto [world, device] = startPhone("offline");
        EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4})"));
        EXPECT_TRUE(log.contains("requests.json is damaged (3 whole requests kept, 1 lines torn or unreadable); moved it aside as requests.json.damaged-1"));
        EXPECT_EQ(tandivo::test::fileText(phoneFile("requests.json").string() + ".damaged-1"), text);
    }
}

// The phone's cache holding, beside a location it holds whole, locations that are no text or do not read and
// windows of other shapes: each passed over, never taken for the root held whole nor read as what it is not,
// and the cache still answers for the location it holds whole while offline.
TEST_F(DatabasePersistenceTest, APhoneCacheKeepsWhatItHoldsWholeAndPassesOverWhatDoesNotRead) {
    const auto file = phoneFile("cache.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"complete":[5,"notes/a#b","held"],"tree":{"held":{"x":1},"other":{"y":2}},"windows":[)"
                           R"({"keys":[],"path":5,"query":{}},{"keys":[],"path":"a#b","query":{}},{"keys":{"k":1},"path":"held","query":{}},)"
                           R"({"keys":[],"query":{}},{"keys":[],"path":"held"},{"path":"held","query":{}}]})";
    auto world = startWorld();
    auto device = world->makeDevice("phone");
    world->setReachable(*device, false);
    ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
    std::map<std::string, json> answered;
    for (const char* path : {"held", "other"}) {
        Database::of(*device).reference(path).observeSingle(DatabaseEventType::Value,
            [&answered, path](const DataSnapshot& snapshot, const std::optional<std::string>&) { answered[path] = snapshot.value(); });
    }
    world->drain();
    EXPECT_EQ(answered, (std::map<std::string, json>{{"held", json::parse(R"({"x":1})")}})) << "only the location held whole answers offline";
}

// A page of a conversation the phone followed is kept with its cache and answers offline after a restart. Back
// online, with the conversation followed whole again, a read of the same page waits for the cloud's page rather
// than take the kept one, which a message written meanwhile has made stale.
TEST_F(DatabasePersistenceTest, AKeptPageAnswersOfflineButNotBesideTheConversationFollowedAgain) {
    const json rules = {{"rules", {{".read", true}, {".write", true}, {"messages", {{".indexOn", "timestamp"}}}}}};
    const auto page = [](Device& device, std::optional<std::vector<std::string>>& keys) {
        Database::of(device).reference("messages").orderByChild("timestamp").endAt(50).limitToLast(3).observeSingle(
            DatabaseEventType::Value, [&keys](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                keys.emplace();
                for (const auto& child : snapshot.children()) keys->push_back(*child.key());
            });
    };
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        ASSERT_FALSE(server.setRules(rules));
        for (int n = 1; n <= 6; ++n) ASSERT_FALSE(server.setValue("messages/m" + std::to_string(n), {{"timestamp", 10 * n}}));
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        Database::of(*device).reference("messages").orderByChild("timestamp").endAt(50).limitToLast(3).observe(
            DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) {});
        world->drain();
    }
    auto world = startWorld();
    auto& server = world->shared<DatabaseServer>();
    ASSERT_FALSE(server.setRules(rules));
    ASSERT_FALSE(server.setValue("messages/m45", {{"timestamp", 45}}));
    auto device = world->makeDevice("phone");
    world->setReachable(*device, false);
    ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
    std::optional<std::vector<std::string>> offline;
    page(*device, offline);
    world->drain();
    EXPECT_EQ(offline, (std::vector<std::string>{"m3", "m4", "m5"})) << "the kept page, offline";

    world->setReachable(*device, true);
    Database::of(*device).reference("messages").observe(DatabaseEventType::ChildChanged,
                                                        [](const DataSnapshot&, const std::optional<std::string>&) {});
    world->drain();
    std::optional<std::vector<std::string>> online;
    page(*device, online);
    world->drain();
    EXPECT_EQ(online, (std::vector<std::string>{"m4", "m45", "m5"}));
}

// A phone's cache without its tree, without the list of what it holds whole, or with that list of another
// kind, is no cache: kept aside as it was, and nothing of it answers offline.
TEST_F(DatabasePersistenceTest, APhoneCacheOfAnotherShapeIsKeptAsideAndNothingOfItAnswers) {
    for (const char* text : {R"({"tree":{"held":{"x":1}}})", R"({"complete":["held"]})", R"({"complete":"held","tree":{"held":{"x":1}}})"}) {
        SCOPED_TRACE(text);
        std::filesystem::remove_all(folder.path());
        const auto file = phoneFile("cache.json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        world->setReachable(*device, false);
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        bool answered = false;
        Database::of(*device).reference("held").observeSingle(DatabaseEventType::Value,
            [&answered](const DataSnapshot&, const std::optional<std::string>&) { answered = true; });
        world->drain();
        EXPECT_FALSE(answered);
        EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), std::string(text));
    }
}

// Requests kept offline across starts, each numbered after every one the files hold: with the list's head
// lost (its check fails), a new request never takes the number of one the list holds; with requests the
// journal held, folded at a start, never one of those; and a list set aside is written anew at once, even
// with no journal to fold. Every request goes out once the phone is online.
TEST_F(DatabasePersistenceTest, RequestsKeptAcrossStartsAreNumberedAfterEveryOneTheFilesHold) {
    struct Case {
        const char* what;
        bool journal;       // offline/n4 in the journal, as keepFourOfflineRequests leaves it, or folded before
        bool headDamaged;   // a byte of the list's head changed
        bool writeOffline;  // offline/n5 written at a start offline in between
        json notes;
    };
    const Case cases[] = {
        {"the head lost, a request made after", false, true, true, json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4,"n5":5})")},
        {"the journal folded, a request made after", true, false, true, json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4,"n5":5})")},
        {"the head lost, no journal, no request made", false, true, false, json::parse(R"({"n1":1,"n2":2,"n3":3,"n4":4})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path());
        keepFourOfflineRequests();
        if (!c.journal) {
            // A start offline folds the journal into the list.
            startPhone("offline", false);
            ASSERT_EQ(std::filesystem::file_size(phoneFile("requests.log")), 0u);
        }
        if (c.headDamaged) {
            std::string text = tandivo::test::fileText(phoneFile("requests.json"));
            text[text.find("\"sequence\":4") + 11] = '2';
            std::ofstream(phoneFile("requests.json"), std::ios::trunc | std::ios::binary) << text;
        }
        {
            auto world = startWorld();
            auto device = world->makeDevice("phone");
            world->setReachable(*device, false);
            ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
            Database::of(*device).reference("offline").keepSynced(true);
            int answered = 0;
            if (c.writeOffline) write(*device, "offline/n5", 5, answered);
            world->drain();
        }
        auto [world, device] = startPhone("offline");
        EXPECT_EQ(world->shared<DatabaseServer>().value("offline"), c.notes);
    }
}

// Records of the phone's files that hold together but are not what they should be, each with a good check:
// the list's head without its number, a request whose message does not read; in the journal, a request made
// whose message does not read, an answer whose key is no number, a record whose number is no number, one
// neither made nor answered. Each is passed over (the files kept aside), never read as what it is not; the
// whole requests made after the last record that may have been an answer go out, those before it do not.
TEST_F(DatabasePersistenceTest, RecordsThatAreNotRequestsArePassedOverAndTheWholeOnesGoOut) {
    using tandivo::test::checkedLineOf;
    using tandivo::test::journalLineOf;
    const auto put = [](int n) {
        return toJson(ClientMessage{PutMessage{uint64_t(n), "/notes/n" + std::to_string(n), n, nullptr}}).dump();
    };
    const std::string list = "{\"check\":\"" + platform::recordChecksum("{}") + "\",\"requests\":[\n" + checkedLineOf(R"({"key":1,"message":)" + put(1) + "}") + ",\n" +
                             checkedLineOf(R"({"key":2,"message":{"type":"put","path":"/notes/n2"}})") + "\n]}\n";
    const std::string journal = journalLineOf(R"({"made":)" + put(3) + R"(,"sequence":3})") +
                                journalLineOf(R"({"made":{"type":"merge","requestId":4},"sequence":4})") +
                                journalLineOf(R"({"answered":"3","sequence":5})") + journalLineOf(R"({"made":)" + put(6) + R"(,"sequence":"6"})") +
                                journalLineOf(R"({"sequence":7})") + journalLineOf(R"({"made":)" + put(8) + R"(,"sequence":8})");
    std::filesystem::create_directories(phoneFile("requests.json").parent_path());
    std::ofstream(phoneFile("requests.json"), std::ios::binary) << list;
    std::ofstream(phoneFile("requests.log"), std::ios::binary) << journal;
    LogCapture log;
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"n8":8})"));
    EXPECT_TRUE(log.contains("requests.json is damaged (1 whole requests kept, 2 lines torn or unreadable)"));
    EXPECT_TRUE(log.contains("kept its 2 whole records, and the file as it was as requests.log.damaged-1"));
    EXPECT_TRUE(log.contains("may have answered a request made before it; not sent again: /notes/n1, /notes/n3"));
}

// An answer of the journal whose key is no number, with no record missing around it, may still have answered
// any request made before it: those are not sent again over what others wrote since; the one made after goes.
TEST_F(DatabasePersistenceTest, AnAnswerThatDoesNotReadKeepsTheRequestsBeforeItFromGoingOutAgain) {
    using tandivo::test::journalLineOf;
    const auto put = [](int n) { return toJson(ClientMessage{PutMessage{uint64_t(n), "/notes/n" + std::to_string(n), n, nullptr}}).dump(); };
    std::filesystem::create_directories(phoneFile("requests.log").parent_path());
    std::ofstream(phoneFile("requests.log"), std::ios::binary)
        << journalLineOf(R"({"made":)" + put(1) + R"(,"sequence":1})") + journalLineOf(R"({"answered":"1","sequence":2})") +
               journalLineOf(R"({"made":)" + put(3) + R"(,"sequence":3})") + journalLineOf(R"({"made":)" + put(4) + "}");
    LogCapture log;
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(world->shared<DatabaseServer>().value("notes"), json::parse(R"({"n3":3})"));
    EXPECT_TRUE(log.contains("may have answered a request made before it; not sent again: /notes/n1"));
}

// The phone's unsent writes are held to a limit in bytes (8192 here: with their records' framing, seven
// writes of a thousand characters take 8001 bytes, an eighth 9144), so that its files never grow past what a
// start reads, the limit and 4096 bytes (12288). The tests write notes of a thousand characters.
class DatabaseUnsentLimitTest : public DatabasePersistenceTest {
protected:
    const std::string thousand = std::string(1000, 'x');
    DatabaseUnsentLimitTest() { settings["database.maxUnsentBytes"] = "8192"; }

    // Writes notes/<key> from device, keeping what its completion says in outcomes.
    void writeNote(Device& device, const std::string& key, std::map<std::string, OptionalError>& outcomes) {
        Database::of(device).reference("notes/" + key).setValue(thousand, [&outcomes, key](const OptionalError& error, const DatabaseReference&) {
            outcomes[key] = error;
        });
    }
    // The keys the server holds under notes, each holding the thousand characters.
    std::vector<std::string> notesOnServer(World& world) {
        std::vector<std::string> keys;
        const json notes = world.shared<DatabaseServer>().value("notes");
        for (const auto& [key, value] : notes.items()) {
            EXPECT_TRUE(value == thousand) << key;
            keys.push_back(key);
        }
        return keys;
    }
};

// A write past the limit is refused to its caller and kept nowhere; those before it survive a
// restart whole and go out, after which writes are taken again.
TEST_F(DatabaseUnsentLimitTest, AWritePastTheLimitIsRefusedAndTheKeptOnesSurviveARestart) {
    std::map<std::string, OptionalError> outcomes;
    {
        auto [world, device] = startPhone("notes", false);
        for (int n = 1; n <= 8; ++n) writeNote(*device, "n" + std::to_string(n), outcomes);
        world->drain();
        ASSERT_EQ(outcomes.size(), 1u);
        ASSERT_TRUE(outcomes["n8"]);
        EXPECT_EQ(outcomes["n8"]->code, static_cast<int>(DatabaseError::UnsentWritesFull));
        EXPECT_EQ(outcomes["n8"]->description, "Too many unsent writes: with this one they would pass the limit of 8192 bytes kept on the device");
    }
    {
        // Started again offline, the seven kept still count.
        auto [world, device] = startPhone("notes", false);
        writeNote(*device, "n9", outcomes);
        world->drain();
        ASSERT_TRUE(outcomes["n9"]);
        EXPECT_EQ(outcomes["n9"]->code, static_cast<int>(DatabaseError::UnsentWritesFull));
    }
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(notesOnServer(*world), (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6", "n7"}));
    writeNote(*device, "n10", outcomes);
    world->drain();
    EXPECT_TRUE(outcomes.contains("n10") && !outcomes["n10"]);
    EXPECT_TRUE(world->shared<DatabaseServer>().value("notes/n10") == thousand);
}

// Answered writes leave their records in the journal: it is folded into the list before it would grow past
// what a start reads, so that it is never set aside at a start with the unsent writes it holds.
TEST_F(DatabaseUnsentLimitTest, AJournalOfAnsweredWritesIsFoldedBeforeAStartWouldSetItAside) {
    std::map<std::string, OptionalError> outcomes;
    {
        auto [world, device] = startPhone("notes");
        // Each answered before the next is made: none is refused.
        uintmax_t largest = 0;
        for (int n = 1; n <= 40; ++n) {
            writeNote(*device, "answered" + std::to_string(n), outcomes);
            world->drain();
            largest = std::max(largest, std::filesystem::file_size(phoneFile("requests.log")));
        }
        ASSERT_EQ(std::count_if(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return !outcome.second; }), 40);
        EXPECT_LE(largest, 12288u);
        ASSERT_FALSE(world->shared<DatabaseServer>().setValue("notes", nullptr));
        world->setReachable(*device, false);
        for (int n = 1; n <= 3; ++n) writeNote(*device, "n" + std::to_string(n), outcomes);
        world->drain();
    }
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(notesOnServer(*world), (std::vector<std::string>{"n1", "n2", "n3"}));
    EXPECT_FALSE(std::filesystem::exists(phoneFile("requests.log.damaged-1")));
}

// Files an older version kept may hold more than the limit: a list of them all would be past what a start
// reads, so the journal goes on holding its part, nothing is taken on top, and every request still goes out.
TEST_F(DatabaseUnsentLimitTest, RequestsAnOlderVersionKeptPastTheLimitAllGoOut) {
    const auto put = [&](int n) { return toJson(ClientMessage{PutMessage{uint64_t(n), "/notes/n" + std::to_string(n), thousand, nullptr}}).dump(); };
    std::filesystem::create_directories(phoneFile("requests.json").parent_path());
    std::ofstream(phoneFile("requests.json"), std::ios::binary) << checkedListText({{"sequence", 10}}, "requests", 10, [&](size_t i) {
        return json{{"key", i + 1}, {"message", json::parse(put(int(i) + 1))}};
    });
    std::string journal;
    for (int n = 11; n <= 20; ++n) journal += tandivo::test::journalLineOf(R"({"made":)" + put(n) + R"(,"sequence":)" + std::to_string(n) + "}");
    std::ofstream(phoneFile("requests.log"), std::ios::binary) << journal;
    std::map<std::string, OptionalError> outcomes;
    {
        LogCapture log;
        auto [world, device] = startPhone("notes", false);
        writeNote(*device, "n21", outcomes);
        world->drain();
        EXPECT_TRUE(log.contains("the unsent requests are past what a start reads of"));
        ASSERT_TRUE(outcomes["n21"]);
        EXPECT_EQ(outcomes["n21"]->code, static_cast<int>(DatabaseError::UnsentWritesFull));
    }
    LogCapture quiet;
    auto [world, device] = startPhone("notes");
    EXPECT_EQ(notesOnServer(*world).size(), 20u);
}

// The phone's cache is held to a limit in bytes (4096 here), which a start reads it to. The server holds, at
// a and c, a thousand and 3500 characters (and a short a/b), and under w and v two children of 800 characters each that a
// window of the first two by key holds: 7 KiB or so together, of which a and one window fit.
class DatabaseCacheLimitTest : public DatabasePersistenceTest {
protected:
    DatabaseCacheLimitTest() { settings["database.maxCacheBytes"] = "4096"; }

    static DatabaseQuery firstTwo(Device& device, const char* path) { return Database::of(device).reference(path).orderByKey().limitToFirst(2); }
    // What the phone answers offline for a, a/b, c and the windows on w and v (those it answers).
    std::map<std::string, json> answeredOffline() {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        world->setReachable(*device, false);
        EXPECT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        std::map<std::string, json> answered;
        const auto keep = [&answered](std::string what) {
            return [&answered, what](const DataSnapshot& snapshot, const std::optional<std::string>&) { answered[what] = snapshot.value(); };
        };
        for (const char* path : {"a", "a/b", "c"}) Database::of(*device).reference(path).observeSingle(DatabaseEventType::Value, keep(path));
        for (const char* path : {"w", "v"}) firstTwo(*device, path).observeSingle(DatabaseEventType::Value, keep(std::string(path) + " window"));
        world->drain();
        return answered;
    }
};

// A cache that would pass the limit is written within it, leaving out whole each location and window that
// does not fit (c; then the window on w, past a and the window on v, windows going by location; a/b is
// within a), with a log line; a restart reads it
// and answers offline what it kept, each whole, and nothing of what it left out.
TEST_F(DatabaseCacheLimitTest, ACachePastTheLimitKeepsWhatFitsWholeAndARestartReadsIt) {
    const std::string eight(800, 'x');
    LogCapture log;
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        ASSERT_FALSE(server.setValue("a", {{"b", "bee"}, {"text", std::string(1000, 'a')}}));
        ASSERT_FALSE(server.setValue("c", {{"text", std::string(3500, 'c')}}));
        for (const char* path : {"w", "v"}) ASSERT_FALSE(server.setValue(path, {{"k1", eight}, {"k2", eight}, {"k3", eight}}));
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        for (const char* path : {"a", "a/b", "c"}) Database::of(*device).reference(path).keepSynced(true);
        for (const char* path : {"w", "v"}) firstTwo(*device, path).observe(DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) {});
        world->drain();
    }
    EXPECT_TRUE(log.contains("database: the cache is past its limit of 4096 bytes; left out of it, fetched again when next listened to: "
                             "1 of 3 locations held whole and 1 of 2 windows"));
    EXPECT_LE(std::filesystem::file_size(phoneFile("cache.json")), 4096u);
    EXPECT_EQ(answeredOffline(), (std::map<std::string, json>{{"a", {{"b", "bee"}, {"text", std::string(1000, 'a')}}},
                                                              {"a/b", "bee"},
                                                              {"v window", {{"k1", eight}, {"k2", eight}}}}));
    EXPECT_FALSE(std::filesystem::exists(phoneFile("cache.json.damaged-1")));
}

// A location with nothing in it costs the cache only its name: held whole in the limit's last bytes, it
// answers offline that nothing is there, while a location too large for the limit is left out.
TEST_F(DatabaseCacheLimitTest, AnEmptyLocationFitsInTheLimitsLastBytes) {
    const std::string kept = R"({"complete":["/empty"],"tree":null,"windows":[]})";
    // Four bytes past it: fewer than the location's key and "null" would take in the tree.
    settings["database.maxCacheBytes"] = std::to_string(kept.size() + 4);
    {
        auto world = startWorld();
        ASSERT_FALSE(world->shared<DatabaseServer>().setValue("big", std::string(100, 'b')));
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        for (const char* path : {"big", "empty"}) Database::of(*device).reference(path).keepSynced(true);
        world->drain();
    }
    EXPECT_EQ(tandivo::test::fileText(phoneFile("cache.json")), kept);
}

// A cache an older version kept past the limit is set aside once, unread: the location it held is fetched
// again from the cloud, and the next start reads the cache written since, with nothing more set aside.
TEST_F(DatabaseCacheLimitTest, AnOlderCachePastTheLimitIsSetAsideOnceAndTheNextStartIsClean) {
    const auto file = phoneFile("cache.json");
    std::filesystem::create_directories(file.parent_path());
    const std::string older = R"({"complete":["/a"],"tree":{"a":{"text":")" + std::string(5000, 'o') + R"("}},"windows":[]})";
    std::ofstream(file) << older;
    {
        auto world = startWorld();
        ASSERT_FALSE(world->shared<DatabaseServer>().setValue("a", {{"text", "new"}}));
        auto device = world->makeDevice("phone");
        ASSERT_FALSE(Database::of(*device).setPersistenceEnabled(true));
        LogCapture log;
        std::optional<json> seen;
        Database::of(*device).reference("a").keepSynced(true);
        Database::of(*device).reference("a").observeSingle(DatabaseEventType::Value,
            [&seen](const DataSnapshot& snapshot, const std::optional<std::string>&) { seen = snapshot.value(); });
        world->drain();
        EXPECT_EQ(seen, json({{"text", "new"}}));
        EXPECT_TRUE(log.contains("past its bound of 4096"));
    }
    EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), older);
    EXPECT_EQ(answeredOffline(), (std::map<std::string, json>{{"a", {{"text", "new"}}}, {"a/b", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-2"));
}

}  // namespace
}  // namespace platform::cloud
