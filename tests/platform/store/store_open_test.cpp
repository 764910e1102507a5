#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/store/store_file.h"
#include "tests/platform/store/store_fixture.h"
#include "tests/support/file_mode.h"
#include "tests/support/plain_user.h"

namespace platform::store::test {
namespace {

using P = Predicate;
using tandivo::test::modeOf;

std::filesystem::path suffixed(const std::filesystem::path& file, const std::string& suffix) {
    return file.string() + suffix;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    return bytes ? textOf(*bytes) : "<missing>";
}

// Overwrites the store file's second page, its header and length as they were: only a walk of its pages sees
// it. The page size is 4096, as the store makes its files.
void overwriteSecondPage(const std::filesystem::path& file) {
    std::fstream store(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char size[2] = {};
    store.seekg(16);
    store.read(reinterpret_cast<char*>(size), 2);
    const std::streamoff pageSize = (size[0] << 8) | size[1];
    ASSERT_EQ(pageSize, 4096);
    store.seekp(pageSize);
    store << std::string(static_cast<size_t>(pageSize), 'Z');
}

TEST_F(StoreTest, ADamagedFileIsMovedAsideWithItsCompanionsAndAFreshStoreWorks) {
    const std::string garbage(8192, 'x');
    writeText(file(), garbage);
    writeText(suffixed(file(), "-wal"), "old wal");
    writeText(suffixed(file(), "-shm"), "old shm");
    writeText(suffixed(file(), "-journal"), "old journal");

    LogCapture log;
    Store& store = open();
    const auto aside = store.movedAsideTo();
    ASSERT_TRUE(aside);
    EXPECT_EQ(readText(*aside), garbage);
    EXPECT_EQ(readText(suffixed(*aside, "-wal")), "old wal");
    EXPECT_EQ(readText(suffixed(*aside, "-shm")), "old shm");
    EXPECT_EQ(readText(suffixed(*aside, "-journal")), "old journal") << "a journal played into a fresh file would damage it";
    EXPECT_FALSE(std::filesystem::exists(suffixed(file(), "-journal")));
    EXPECT_TRUE(log.contains("moved it aside as " + aside->filename().string())) << testing::PrintToString(log.lines());

    insert("m1", "ana");
    ASSERT_FALSE(context().save());
    open();
    EXPECT_FALSE(store_->movedAsideTo()) << "a healthy file stays where it is";
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"m1"});

    // A second damage does not overwrite the first file moved aside.
    close();
    writeText(file(), garbage);
    std::filesystem::remove(suffixed(file(), "-wal"));
    const auto second = open().movedAsideTo();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *aside);
    EXPECT_EQ(readText(*aside), garbage);
}

TEST_F(StoreTest, AFileDamagedPastItsHeaderIsMovedAsideToo) {
    open();
    insert("lost", "ana");
    ASSERT_FALSE(context().save());
    close();
    // Keep the header, scramble everything after it (page size, schema, rows).
    std::string contents = readText(file());
    for (size_t i = 16; i < contents.size(); ++i) contents[i] = char(0xA5 ^ i);
    writeText(file(), contents);

    ASSERT_TRUE(open().movedAsideTo());
    EXPECT_EQ(readText(*store_->movedAsideTo()), contents);
    insert("fresh", "ana");
    ASSERT_FALSE(context().save());
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"fresh"});
}

// A header naming no page size at all is damage too, never a size the file's length is divided by.
TEST_F(StoreTest, AHeaderNamingNoPageSizeIsMovedAside) {
    open();
    insert("lost", "ana");
    ASSERT_FALSE(context().save());
    close();
    std::string contents = readText(file());
    contents[16] = '\0';
    contents[17] = '\0';
    writeText(file(), contents);

    LogCapture log;
    ASSERT_TRUE(open().movedAsideTo());
    EXPECT_TRUE(log.contains("not whole pages of 0"));
    EXPECT_EQ(readText(*store_->movedAsideTo()), contents);
}

TEST_F(StoreTest, AFileThatIsNoStoreIsMovedAsideSayingSo) {
    open();
    insert("lost", "ana");
    ASSERT_FALSE(context().save());
    close();
    // Whole pages of 4096 bytes by its length and the two bytes where a store keeps its page size: only its
    // first sixteen tell it is none.
    std::string contents(8192, 'Z');
    contents[16] = '\x10';
    contents[17] = '\0';
    writeText(file(), contents);

    LogCapture log;
    ASSERT_TRUE(open().movedAsideTo());
    EXPECT_TRUE(log.contains("objects.sqlite is not a store file"));
    EXPECT_EQ(readText(*store_->movedAsideTo()), contents);
}

// A file of another build, whose writes would fail or whose meaning this build cannot know, goes aside as
// a damaged one does; an older build's file, missing what was declared since or keeping what no longer is,
// stays and serves.
TEST_F(StoreTest, AFileOfAnotherBuildIsMovedAsideAndAnOlderBuildsServes) {
    struct Case {
        const char* what;
        std::vector<const char*> sql;  // run on a store file holding one saved row
        bool movedAside;
    };
    const std::vector<Case> cases = {
        {"another schema version", {"PRAGMA user_version = 4"}, true},
        {"a column of another type", {"drop table Message", "create table Message (messageId TEXT, ownerId TEXT, body BLOB)"}, true},
        {"a column every insert must name", {"drop table Message", "create table Message (messageId TEXT, ownerId TEXT, sender TEXT not null)"}, true},
        {"a column no longer declared", {"alter table Message add column retired TEXT"}, false},
        {"a column declared since", {"alter table Message drop column payload"}, false},
    };
    for (const Case& held : cases) {
        SCOPED_TRACE(held.what);
        close();
        for (const auto& path : fileWithCompanions(file())) std::filesystem::remove(path);
        for (int n = 1; n <= 2; ++n) std::filesystem::remove(suffixed(file(), ".damaged-" + std::to_string(n)));
        open();
        insert("old", "ana");
        ASSERT_FALSE(context().save());
        close();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        for (const char* sql : held.sql) EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);

        LogCapture log;
        EXPECT_EQ(open().movedAsideTo().has_value(), held.movedAside);
        EXPECT_EQ(log.contains("moved it aside as objects.sqlite.damaged-1"), held.movedAside);
        insert("new", "ana");
        EXPECT_FALSE(context().save()) << "it stores again";
        const std::set<std::string> kept = held.movedAside ? std::set<std::string>{"new"} : std::set<std::string>{"old", "new"};
        EXPECT_EQ(idsWhere(std::nullopt), kept);
    }
}

// Cut short (by half, or by a few bytes of its last page), or beside a write-ahead log the disk overwrote,
// a file SQLite would still open goes aside: read on, it would fail at the first page it lost, lose the
// last page without a word, or play back nothing of what the log held.
TEST_F(StoreTest, AFileCutShortOrItsLogOverwrittenIsMovedAside) {
    for (const char* damage : {"cut", "torn", "log", "page"}) {
        SCOPED_TRACE(damage);
        close();
        for (const auto& path : fileWithCompanions(file())) std::filesystem::remove(path);
        std::filesystem::remove(suffixed(file(), ".damaged-1"));
        std::filesystem::remove(suffixed(file(), ".damaged-1-wal"));
        open();
        for (int i = 0; i < 200; ++i) insert("m" + std::to_string(i), std::string(200, 'a'));
        ASSERT_FALSE(context().save());
        close();
        if (std::string(damage) == "cut") {
            std::filesystem::resize_file(file(), std::filesystem::file_size(file()) / 2);
        } else if (std::string(damage) == "torn") {
            std::filesystem::resize_file(file(), std::filesystem::file_size(file()) - 7);
        } else if (std::string(damage) == "log") {
            writeText(suffixed(file(), "-wal"), std::string(4096, 'Z'));
        } else {
            ASSERT_NO_FATAL_FAILURE(overwriteSecondPage(file()));
        }
        LogCapture log;
        ASSERT_TRUE(open().movedAsideTo());
        EXPECT_TRUE(log.contains("moved it aside as objects.sqlite.damaged-1"));
        EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{});
    }
}

// A damaged file goes aside as it was found, beside the log it had: a close that folded the log in would
// change the file kept for a look at its damage, and take the log's newest writes out of it.
TEST_F(StoreTest, ADamagedFileGoesAsideAsFoundWithItsLogNotFoldedIn) {
    open();
    for (int i = 0; i < 200; ++i) insert("m" + std::to_string(i), std::string(200, 'a'));
    ASSERT_FALSE(context().save());
    close();
    // A write after the last fold, and the process killed before the next one: the log holds the write.
    open();
    insert("newest", "ana");
    ASSERT_FALSE(context().save());
    const auto killed = folder_.path() / "killed.sqlite";
    for (const char* suffix : {"", "-wal"}) std::filesystem::copy_file(suffixed(file(), suffix), suffixed(killed, suffix));
    close();
    for (const auto& path : fileWithCompanions(file())) std::filesystem::remove(path);
    for (const char* suffix : {"", "-wal"}) std::filesystem::rename(suffixed(killed, suffix), suffixed(file(), suffix));
    ASSERT_NO_FATAL_FAILURE(overwriteSecondPage(file()));
    const std::string found = readText(file());
    const std::string foundLog = readText(suffixed(file(), "-wal"));
    ASSERT_GT(foundLog.size(), 0u);

    const auto aside = open().movedAsideTo();
    ASSERT_TRUE(aside);
    EXPECT_TRUE(readText(*aside) == found) << "the file as it was found";
    EXPECT_TRUE(readText(suffixed(*aside, "-wal")) == foundLog) << "its log as it was found";
}

TEST_F(StoreTest, AFileThatIsOnlyBusyIsNeverMovedAside) {
    open();
    insert("kept", "ana");
    ASSERT_FALSE(context().save());
    close();

    // Another connection holds the file exclusively: the store cannot open it now, but it is not damaged.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        Store busy(file(), messageModel());
        EXPECT_TRUE(busy.open());
        EXPECT_FALSE(busy.movedAsideTo());
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    open();
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"kept"});
}

// The superuser's file (or companion) with no permissions, the process a plain user: it cannot be read, which
// is no damage. Moved aside, a fresh store would take the place of every message it holds.
TEST_F(StoreTest, AFileOrCompanionThePlainUserMayNotOpenIsNeverMovedAside) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run as";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(std::string("objects.sqlite") + suffix);
        open();
        insert("kept", "ana");
        ASSERT_FALSE(context().save());
        close();
        writeText(suffixed(file(), "-wal"), "");
        writeText(suffixed(file(), "-shm"), "");
        const auto unusable = suffixed(file(), suffix);
        tandivo::test::giveTo(*user, file().parent_path());
        tandivo::test::makeUnusable(unusable);

        EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
            // The check the chat stores make before SQLite sees a file.
            const auto header = checkSqliteHeader(file());
            if (!header || isDamage(*header)) return false;
            Store store(file(), messageModel());
            const auto error = store.open();
            return error && error->description.find(unusable.string()) != std::string::npos &&
                   !store.movedAsideTo();
        })) << "no damage: the store refuses to open, naming the file, and moves nothing aside";
        ::chmod(unusable.c_str(), 0600);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 3) << "nothing else made";
        open();
        EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"kept"});
        close();
        for (const char* left : {"", "-wal", "-shm"}) std::filesystem::remove(suffixed(file(), left));
    }
}

// A file or companion past its bound is damage from its size alone, before a byte of it is read: here each is
// sparse, its header (where it has one) sound and its pages whole.
TEST_F(StoreTest, AFileOrCompanionPastItsBoundIsDamageToldFromItsSize) {
    open();
    insert("m1", "ana");
    ASSERT_FALSE(context().save());
    close();
    const auto size = std::filesystem::file_size(file());
    ASSERT_EQ(size % 4096, 0u);
    struct Case {
        const char* suffix;
        uintmax_t bytes;
        const char* why;
    };
    const Case cases[] = {
        {"", 4294971392u, "objects.sqlite holds 4294971392 bytes, past its bound of 4294967296"},
        {"-shm", 67108865u, "objects.sqlite-shm holds 67108865 bytes, past its bound of 67108864"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("objects.sqlite") + c.suffix);
        const auto path = suffixed(file(), c.suffix);
        if (!std::filesystem::exists(path)) writeText(path, "");
        std::filesystem::resize_file(path, c.bytes);
        const auto error = checkSqliteHeader(file());
        ASSERT_TRUE(error);
        EXPECT_TRUE(isDamage(*error));
        EXPECT_NE(error->description.find(c.why), std::string::npos) << error->description;
        if (*c.suffix) {
            std::filesystem::remove(path);
        } else {
            std::filesystem::resize_file(path, size);
        }
    }
    EXPECT_FALSE(open().movedAsideTo());
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"m1"});
}

TEST_F(StoreTest, ANewAttributeAndEntityAreAddedWhenAnOlderFileOpens) {
    open();
    insert("old", "ana", 5);
    ASSERT_FALSE(context().save());

    Entity message = messageEntity();
    message.attributes.push_back({"caption", AttributeType::Text});
    message.indexes.push_back({"caption"});
    Model newer;
    ASSERT_FALSE(newer.add(message));
    ASSERT_FALSE(newer.add(Entity{"Note", {{"noteId", AttributeType::Text}}, {}}));
    open(std::move(newer));

    auto old = context().fetch(FetchRequest{kMessage, P::equal("messageId", "old")});
    ASSERT_TRUE(old.ok());
    ASSERT_EQ(old.value->size(), 1u);
    EXPECT_TRUE(isNull(old.value->front().value("caption"))) << "older rows read the new column as null";
    EXPECT_EQ(old.value->front().integer("timestamp"), 5);
    ASSERT_FALSE(old.value->front().set("caption", "now"));
    auto note = context().insert("Note");
    ASSERT_TRUE(note.ok());
    ASSERT_FALSE(context().save());

    context().recordQueryPlans(true);
    EXPECT_EQ(idsWhere(P::equal("caption", "now")), std::set<std::string>{"old"});
    const auto plans = context().takeQueryPlans();
    context().recordQueryPlans(false);
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_FALSE(plans.front().steps.empty());
    EXPECT_EQ(plans.front().steps.front(), "SEARCH Message USING INDEX index:Message(caption) (caption=?)")
        << "the older file has the new index too";
    EXPECT_EQ(*context().count("Note", std::nullopt).value, 1);
}

TEST_F(StoreTest, FilesAreOwnerOnlyAndInWriteAheadLogMode) {
    writeText(file(), "");
    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    open();
    insert("m1", "ana");
    ASSERT_FALSE(context().save());
    for (const auto& path : {file(), suffixed(file(), "-wal"), suffixed(file(), "-shm")}) {
        EXPECT_EQ(modeOf(path) & 077, 0u) << path;
    }

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(StoreTest, AStoreThatCannotBeMadeFailsEveryOperationWithoutCrashing) {
    writeText(folder_.path() / "not-a-folder", "");
    LogCapture log;
    Store store(folder_.path() / "not-a-folder" / "objects.sqlite", messageModel());
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(store.open()) << "later calls answer the first outcome";
    EXPECT_TRUE(log.contains("cannot be used"));

    auto fetched = store.context().fetch(FetchRequest{kMessage});
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error->code, int64_t(StoreErrorCode::NotOpen));
    EXPECT_FALSE(store.context().insert(kMessage).ok());
    EXPECT_TRUE(store.context().save());
}

TEST(StoreModel, OnlyPlainIdentifiersAndDeclaredIndexColumnsAreAccepted) {
    struct Case {
        const char* name;
        Entity entity;
    };
    const Case refused[] = {
        {"injection in entity", Entity{"T\"; DROP TABLE x; --", {}, {}}},
        {"empty entity", Entity{"", {}, {}}},
        {"reserved prefix", Entity{"sqlite_master", {}, {}}},
        {"leading digit", Entity{"1T", {}, {}}},
        {"injection in attribute", Entity{"T", {{"a\" TEXT, b", AttributeType::Text}}, {}}},
        {"row id alias", Entity{"T", {{"ROWID", AttributeType::Integer}}, {}}},
        {"repeated attribute", Entity{"T", {{"a", AttributeType::Text}, {"a", AttributeType::Integer}}, {}}},
        {"index of unknown attribute", Entity{"T", {{"a", AttributeType::Text}}, {{"b"}}}},
        {"empty index", Entity{"T", {{"a", AttributeType::Text}}, {{}}}},
        {"repeated entity", messageEntity()},
    };
    for (const Case& c : refused) {
        Model model = messageModel();
        auto error = model.add(c.entity);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, int64_t(StoreErrorCode::Model)) << c.name;
    }
}

}  // namespace
}  // namespace platform::store::test
