// The engine's kept files (its three stores and the write-ahead log beside each) against every kind of
// damage, one row each: what a session's start does with the file, and that the session works after it.
// Refused: the store stays without a file, one line names it, the file is left as it was. Aside: moved
// aside as <file>.damaged-1 with its companions, holding what the disk left, one line naming it, a fresh
// file filled again from the cloud. Started: nothing to set aside, filled from the cloud. The file is cut
// to half its size for a tear, its log by its last 7 bytes.
// (A store no process of the member may open at all is refused as a folder in its place is.)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatGroupsDB.h"
#include "platform/foundation/log.h"
#include "platform/store/sqlite_connection.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/file_text.h"

namespace tandivo::chat::test {
namespace {

using tandivo::test::fileText;

enum class Damage { Missing, Folder, Empty, Torn, Garbage, OtherVersion, OtherColumns };
enum class Outcome { Refused, Aside, Started };

struct Row {
    const char* file;  // in A's documents folder
    Damage damage;
    Outcome outcome;
};

std::string nameOf(Damage damage) {
    switch (damage) {
        case Damage::Missing: return "Missing";
        case Damage::Folder: return "Folder";
        case Damage::Empty: return "Empty";
        case Damage::Torn: return "Torn";
        case Damage::Garbage: return "Garbage";
        case Damage::OtherVersion: return "OtherVersion";
        case Damage::OtherColumns: return "OtherColumns";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.file << " " << nameOf(row.damage); }

// Another build's table of the same name: its key and one column of its own.
std::string otherTable(const std::string& file) {
    const std::string table = file == "A_groups.db" ? "groups" : file == "A_contacts.db" ? "contacts" : "messages";
    return "drop table " + table + "; create table " + table + " (id text primary key, other text)";
}

class ChatStoreDamageTest : public ChatSessionFixture, public ::testing::WithParamInterface<Row> {
protected:
    const std::string group_ = "team-of-twenty-chars";

    // What the cloud holds for A, and A's three files as a session left them: closed, each folded into one
    // file, or as a process killed mid-session leaves them, each file with its write-ahead log and index.
    void makeUsedFiles(bool killed) {
        place("apps/chat/users/A/groups/" + group_,
              {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}, {"createdOn", 1500}});
        place("apps/chat/contacts/B", {{"uid", "B"}, {"firstname", "Bea"}, {"lastname", "Bo"}, {"timestamp", 2000}});
        place("apps/chat/users/A/messages/B/m1", {{"type", "text"}, {"text", "ciao A"}, {"sender", "B"}, {"recipient", "A"},
                                                  {"timestamp", 5000}, {"status", 250}});
        startEngine(a, "A");
        world.advance(ChatContactsSynchronizer::kQuietMs + 100);
        connect(a, handlerOn(a, "B"));
        onMain(a, [] { ChatManager::getInstance()->dispose(); });
        std::vector<std::pair<std::filesystem::path, std::string>> left;
        for (const char* store : {"A_chat.db", "A_groups.db", "A_contacts.db"}) {
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const auto file = a.documentsFolder() / (std::string(store) + suffix);
                if (killed && std::filesystem::exists(file)) left.emplace_back(file, fileText(file));
            }
        }
        // The stores let go of A's files, which folds their logs in.
        onMain(a, [] {
            ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("Z"));
            ASSERT_TRUE(ChatGroupsDB::getSharedInstance().createDBWithName("Z"));
            ASSERT_TRUE(ChatContactsDB::getSharedInstance().createDBWithName("Z"));
        });
        for (const auto& [file, contents] : left) std::ofstream(file, std::ios::trunc | std::ios::binary) << contents;
    }

    void damage(const std::filesystem::path& file, Damage damage) {
        switch (damage) {
            case Damage::Missing: std::filesystem::remove(file); break;
            case Damage::Folder:
                std::filesystem::remove(file);
                std::filesystem::create_directory(file);
                break;
            case Damage::Empty: std::filesystem::resize_file(file, 0); break;
            case Damage::Torn: {
                // A log loses its last bytes; a store file cut by a few would lose only the zeros that end
                // its last page, so it loses half.
                const auto size = std::filesystem::file_size(file);
                std::filesystem::resize_file(file, file.string().ends_with("-wal") ? size - 7 : size / 2);
                break;
            }
            case Damage::Garbage: std::ofstream(file, std::ios::trunc | std::ios::binary) << std::string(4096, 'Z'); break;
            case Damage::OtherVersion:
            case Damage::OtherColumns: {
                auto connection = platform::store::SqliteConnection::open(file);
                ASSERT_TRUE(connection.ok());
                const std::string sql = damage == Damage::OtherVersion ? "PRAGMA user_version = 7" : otherTable(file.filename().string());
                ASSERT_FALSE((*connection.value)->execute(sql)) << sql;
                break;
            }
        }
    }
};

TEST_P(ChatStoreDamageTest, TheStartDoesWhatTheTableSaysAndTheSessionWorks) {
    const std::string name = GetParam().file;
    const bool log = name.ends_with("-wal");
    const std::string storeName = log ? name.substr(0, name.size() - 4) : name;
    makeUsedFiles(log);
    const auto file = a.documentsFolder() / name;
    if (log) {
        ASSERT_GT(std::filesystem::file_size(file), 7u) << "a session's write-ahead log";
    }
    damage(file, GetParam().damage);
    const bool regular = std::filesystem::is_regular_file(file);
    const std::string damaged = regular ? fileText(file) : "";

    platform::LogCapture captured;
    startEngine(a, "A");
    world.advance(ChatContactsSynchronizer::kQuietMs + 100);
    connect(a, handlerOn(a, "B"));

    const auto lines = captured.lines();
    const auto naming = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("moved it aside as " + storeName + ".damaged-1") != std::string::npos;
    });
    const auto aside = a.documentsFolder() / (storeName + ".damaged-1" + (log ? "-wal" : ""));
    std::optional<ChatGroup> storedGroup;
    std::optional<ChatUser> storedContact;
    onMain(a, [&] {
        storedGroup = ChatGroupsDB::getSharedInstance().getGroupById(group_);
        storedContact = ChatContactsDB::getSharedInstance().getContactById("B");
    });
    switch (GetParam().outcome) {
        case Outcome::Refused:
            EXPECT_TRUE(std::filesystem::is_directory(file)) << "left as it was";
            EXPECT_FALSE(std::filesystem::exists(aside));
            EXPECT_TRUE(captured.contains(file.string())) << "a line names it";
            return;  // that store works without a file; the others do as ever
        case Outcome::Aside:
            EXPECT_EQ(naming, 1) << "one line names it";
            ASSERT_TRUE(std::filesystem::exists(aside));
            EXPECT_EQ(fileText(aside), damaged) << "kept as the disk left it";
            break;
        case Outcome::Started:
            EXPECT_EQ(naming, 0);
            EXPECT_FALSE(std::filesystem::exists(aside));
            break;
    }
    EXPECT_FALSE(captured.contains("Database returned error")) << "no statement of the session failed";
    ASSERT_TRUE(storedGroup) << "filled from the cloud";
    EXPECT_EQ(storedGroup->name, "Team");
    ASSERT_TRUE(storedContact);
    EXPECT_EQ(storedContact->firstname, "Bea");
    ASSERT_TRUE(storedMessage(a, "m1"));

    // And it stores again.
    place("apps/chat/users/A/groups/" + group_ + "/name", "Squad");
    world.drain();
    onMain(a, [&] { storedGroup = ChatGroupsDB::getSharedInstance().getGroupById(group_); });
    ASSERT_TRUE(storedGroup);
    EXPECT_EQ(storedGroup->name, "Squad");
}

std::vector<Row> rows() {
    std::vector<Row> table;
    for (const char* file : {"A_chat.db", "A_groups.db", "A_contacts.db"}) {
        table.push_back({file, Damage::Missing, Outcome::Started});
        table.push_back({file, Damage::Folder, Outcome::Refused});
        table.push_back({file, Damage::Empty, Outcome::Aside});
        table.push_back({file, Damage::Torn, Outcome::Aside});
        table.push_back({file, Damage::Garbage, Outcome::Aside});
        table.push_back({file, Damage::OtherVersion, Outcome::Aside});
        table.push_back({file, Damage::OtherColumns, Outcome::Aside});
    }
    for (const char* file : {"A_chat.db-wal", "A_groups.db-wal", "A_contacts.db-wal"}) {
        // Missing or emptied, a log takes what it held with it: the store file reads sound or, missing pages
        // only the log had, damaged; neither says more than the file does, so these rows are the file's.
        table.push_back({file, Damage::Folder, Outcome::Refused});
        table.push_back({file, Damage::Torn, Outcome::Started});  // SQLite plays back every whole transaction
        table.push_back({file, Damage::Garbage, Outcome::Aside});
    }
    return table;
}

INSTANTIATE_TEST_SUITE_P(Rows, ChatStoreDamageTest, ::testing::ValuesIn(rows()), [](const auto& test) {
    std::string file = test.param.file;
    std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return file + "_" + nameOf(test.param.damage);
});

}  // namespace
}  // namespace tandivo::chat::test
