/*
 * Drives the chat engine's per-user SQLite store from opening, damaging and dropping its file to
 * inserts, updates, paging and removals. The fixture signs Device A in and opens the store "A", so
 * each of its tests starts with that file in place; store calls then run on a Device's main queue,
 * for A through withStore. Rows are built by messageIn and conversation and compared by id lists
 * or as the JSON of storedFields. schemaOf looks at the same file through a SQLite connection of
 * its own, so the layout is checked without going through ChatDB. The restart test has no fixture:
 * it builds a World on one folder twice, with a killed process between.
 */
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatMessage.h"
#include "platform/foundation/log.h"
#include "platform/runtime/failure.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/chat_trace_shown.h"
#include "tests/support/json.h"
#include "tests/support/killed_process.h"
#include "tests/support/nested_json.h"

namespace tandivo::chat::test {
namespace {

using nlohmann::json;


// The fields the message store keeps, for comparing what went in with what came back.
json storedFields(const ChatMessage& m) {
    // An unset text becomes JSON null and an empty one "", so a field that was lost differs from
    // one that came back empty.
    auto text = [](const Text& t) { return t ? json(*t) : json(); };
    // Metadata and attributes go in as whole JSON values, so nested keys are compared too. The
    // archived flag is not among the fields; a test that needs it checks it separately.
    return {{"messageId", text(m.messageId)},
            {"conversationId", text(m.conversationId())},
            {"text", text(m.text)},
            {"sender", text(m.sender)},
            {"senderFullname", text(m.senderFullname)},
            {"recipient", text(m.recipient)},
            {"recipientFullName", text(m.recipientFullName)},
            {"channel_type", text(m.channel_type)},
            {"lang", text(m.lang)},
            {"date", m.date},
            {"status", m.status},
            {"mtype", text(m.mtype)},
            {"subtype", text(m.subtype)},
            {"metadata", m.metadata ? m.metadata->asDictionary() : json()},
            {"attributes", m.attributes ? *m.attributes : json()}};
}

// The conversation id is also the recipient, and the text is derived from the id ("m1" gives "text
// of m1"), so a test can tell which message a row came from. The status is the one the quoting
// test reads back as the number 100.
ChatMessage messageIn(const std::string& conversationId, const std::string& id, int64_t date) {
    ChatMessage message;
    message.messageId = id;
    message.setConversationId(conversationId);
    message.recipient = conversationId;
    message.sender = "A";
    message.text = "text of " + id;
    message.date = date;
    message.status = ChatMessage::kStatusSent;
    message.mtype = "text";
    message.channel_type = "direct";
    return message;
}

// One id serves as key, recipient and conversWith, and user doubles as sender, so a lookup by id
// or by user finds a known row. The archived flag keeps its default, which the lists count as not
// archived.
ChatConversation conversation(const std::string& id, const std::string& user, int64_t date) {
    ChatConversation c;
    c.conversationId = id;
    c.user = user;
    c.sender = user;
    c.senderFullname = "Sender Name";
    c.recipient = id;
    c.recipientFullname = "Recipient Name";
    c.last_message_text = "last";
    c.conversWith = id;
    c.conversWith_fullname = "With Name";
    c.channel_type = "direct";
    c.is_new = true;
    c.date = date;
    c.status = 2;
    return c;
}

// Keeps the order of the list, so comparing ids also checks the sorting. A message without an id
// shows as "(none)" instead of shortening the list.
std::vector<std::string> idsOf(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> ids;
    for (const auto& m : messages) ids.push_back(m.messageId.value_or("(none)"));
    return ids;
}

// "name: sql" of every table (or index of our own) of the file, read with SQLite directly.
std::vector<std::string> schemaOf(const std::filesystem::path& file, const std::string& type = "table") {
    std::vector<std::string> tables;
    sqlite3* db = nullptr;
    // Read-only, so a missing file is a failure here and is not created as an empty database.
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // SQLite makes an index of its own for each text primary key and records it without SQL text;
    // "sql is not null" leaves those out of the index list. Ordering by name gives the comparisons
    // a fixed order.
    sqlite3_prepare_v2(db, "select name, sql from sqlite_master where type = ? and sql is not null order by name", -1,
                       &statement, nullptr);
    sqlite3_bind_text(statement, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite owns the column text only until the next step or finalize, so it is copied into a
        // string here. The query's null filter matters as well: a string cannot be built from a
        // null pointer.
        tables.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ": " +
                         reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return tables;
}

class ChatDBTest : public ChatFixture {
protected:
    void SetUp() override {
        configureSignedIn(a, "A");
        // The ASSERT leaves only the lambda, but GoogleTest skips the test body once SetUp has
        // recorded a fatal failure, so no test runs against a store that did not open.
        onMain([] { ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("A")); });
    }
    // Runs fn with A's store on A's main queue.
    void withStore(const std::function<void(ChatDB&)>& fn) {
        // The shared instance is fetched inside the block because it depends on the current
        // Device, and because using it off the main queue is reported as a failure.
        onMain([&] { fn(ChatDB::getSharedInstance()); });
    }
};

TEST_F(ChatDBTest, AMessageFromTheCloudReadsBackEqualFromTheUsersFile) {
    const ChatTraceShown trace;  // what the engine did, read in its trace
    place("apps/chat/users/A/messages/B/m1",
          {{"type", "image"}, {"text", "look"}, {"sender", "B"}, {"sender_fullname", "Bea"}, {"recipient", "A"},
           {"recipient_fullname", "Ann"}, {"channel_type", "direct"}, {"language", "it"}, {"timestamp", kMessageTime},
           {"status", 250}, {"subtype", "photo"}, {"attributes", {{"k", "v"}, {"n", 1}}},
           {"metadata", {{"src", "https://x/i.png"}, {"width", 640}, {"height", 480}}}});
    auto snapshot = readOn(a, "apps/chat/users/A/messages/B/m1");
    ASSERT_TRUE(snapshot);
    withStore([&](ChatDB& store) {
        ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(*snapshot);
        // The node has no field naming its conversation, so the id is set by hand;
        // insertMessageIfNotExists refuses a message without one.
        message.setConversationId("B");
        platform::LogCapture log;
        EXPECT_TRUE(store.insertMessageIfNotExists(message));
        // The second insert finds m1 by its id, answers false and logs it. The count of 1 further
        // down shows that no second row was added.
        EXPECT_FALSE(store.insertMessageIfNotExists(message));
        EXPECT_TRUE(log.contains("Present. Not inserting."));
        auto stored = store.getMessageById("m1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(storedFields(*stored), storedFields(message));
        EXPECT_EQ(stored->metadata->width, 640);
        EXPECT_TRUE(stored->archived);
        EXPECT_EQ(store.getAllMessagesForConversation("B").size(), 1u);
        EXPECT_EQ(*store.databasePath(), a.documentsFolder() / "A_chat.db");
    });
}

TEST_F(ChatDBTest, StoredTimesComeBackToTheSameMillisecond) {
    // The timestamp column is real, so whole milliseconds pass through floating point.
    // Neighbouring, negative and very large values catch a conversion that cuts off where it
    // should round: a stored -1 that is slightly off would come back as 0.
    const int64_t times[] = {kMessageTime, kMessageTime + 1, 1, 0, -1, -86400001, 253402300799999, 1700000000999};
    withStore([&](ChatDB& store) {
        int n = 0;
        for (int64_t t : times) {
            const std::string id = "t" + std::to_string(n++);
            ASSERT_TRUE(store.insertMessage(messageIn("B", id, t)));
            EXPECT_EQ(store.getMessageById(id)->date, t);
            ChatConversation c = conversation(id, "A", t);
            ASSERT_TRUE(store.insertOrUpdateConversation(c));
            EXPECT_EQ(store.getConversationById(id)->date, t);
        }
    });
}

TEST_F(ChatDBTest, ANewFileHasTheTwoTablesAndTheArchivedColumn) {
    // The statements are compared as text, so a change in column order, type or spacing fails here
    // too, not only a missing column.
    EXPECT_EQ(schemaOf(a.documentsFolder() / "A_chat.db"),
              (std::vector<std::string>{
                  "conversations: CREATE TABLE conversations (conversationId text primary key, user text, sender text, "
                  "sender_fullname, recipient text, recipient_fullname text, last_message_text text, convers_with text, "
                  "convers_with_fullname text, is_new integer, timestamp real, status integer, channel_type text, "
                  "archived integer)",
                  "messages: CREATE TABLE messages (messageId text primary key, conversationId text, text_body text, "
                  "sender text, recipient text, status integer, timestamp real, type text, channel_type text, "
                  "snapshot text, media integer, document integer, link integer)"}));
}

// A file an earlier build made has its tables only: opening it adds the indexes its reads go through and
// keeps its rows.
TEST_F(ChatDBTest, AFileWithoutTheIndexesGetsThemOnOpen) {
    const auto file = a.documentsFolder() / "A_chat.db";
    const std::vector<std::string> indexes{
        "conversations_by_user_time: CREATE INDEX conversations_by_user_time on conversations (user, archived, timestamp)",
        "messages_by_conversation_time: CREATE INDEX messages_by_conversation_time on messages (conversationId, "
        "timestamp)"};
    EXPECT_EQ(schemaOf(file, "index"), indexes);
    withStore([](ChatDB& store) { ASSERT_TRUE(store.insertMessage(messageIn("B", "m1", kMessageTime))); });
    // Moves the store on to another user's file, so the engine is no longer working on A's while
    // the raw connection below drops the indexes.
    withStore([](ChatDB& store) { store.createDBWithName("other"); });
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "drop index messages_by_conversation_time; drop index conversations_by_user_time",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Proves the indexes are really gone. Without this the last comparison would also pass if
    // opening the file added nothing.
    ASSERT_TRUE(schemaOf(file, "index").empty());
    withStore([](ChatDB& store) {
        EXPECT_TRUE(store.createDBWithName("A"));
        EXPECT_EQ(idsOf(store.getAllMessagesForConversation("B")), std::vector<std::string>{"m1"});
    });
    EXPECT_EQ(schemaOf(file, "index"), indexes);
}

TEST_F(ChatDBTest, ReopeningAnUpgradedFileLogsTheFailedAlterAndStillSucceeds) {
    withStore([](ChatDB& store) { ASSERT_TRUE(store.insertMessage(messageIn("B", "m1", kMessageTime))); });
    platform::LogCapture log;
    withStore([](ChatDB& store) {
        // SetUp opened this file once already, so this is a second open: the ALTER on
        // conversations fails, which is only logged, and the call still answers true with m1 in
        // place.
        EXPECT_TRUE(store.createDBWithName("A"));
        EXPECT_EQ(store.getAllMessagesForConversation("B").size(), 1u);
    });
    EXPECT_TRUE(log.contains("already exists. Opening."));
    EXPECT_TRUE(log.contains("Failed to alter table conversations"));
    // Another user gets a file of their own.
    withStore([](ChatDB& store) {
        EXPECT_TRUE(store.createDBWithName("u-2"));
        EXPECT_TRUE(store.getAllMessagesForConversation("B").empty());
    });
    EXPECT_TRUE(std::filesystem::exists(a.documentsFolder() / "u-2_chat.db"));
}

// What an existing file holds decides whether it stays: a sound store stays, a damaged one is moved aside
// (and the store works on a fresh file), and one that cannot be opened for another reason stays where it
// is, untouched, with the failure answered.
TEST_F(ChatDBTest, ADamagedFileIsMovedAsideAndOneThatCannotBeOpenedStays) {
    const auto file = a.documentsFolder() / "u_chat.db";
    const auto aside = a.documentsFolder() / "u_chat.db.damaged-1";
    // The temporary stream closes at the end of the statement, so all 8192 bytes are in the file
    // before the store opens it. They do not begin with SQLite's header, so the file is no
    // database.
    const auto writeGarbage = [&] { std::ofstream(file, std::ios::binary) << std::string(8192, 'x'); };
    // SQLite opens this file without complaint; it counts as damaged only because the store's own
    // tables are absent.
    const auto writeOtherDatabase = [&] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "create table other (a)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const auto writeSoundStore = [&] {
        withStore([](ChatDB& store) { ASSERT_TRUE(store.createDBWithName("u")); });
    };
    const auto makeFolder = [&] { std::filesystem::create_directory(file); };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool opens;
        bool movedAside;
    };
    const std::vector<Case> cases = {
        {"not a database", writeGarbage, true, true},
        {"a database without the tables", writeOtherDatabase, true, true},
        {"a sound store", writeSoundStore, true, false},
        {"a folder", makeFolder, false, false},
    };
    for (const Case& held : cases) {
        SCOPED_TRACE(held.what);
        std::filesystem::remove_all(file);
        // Removes what the previous case moved aside, so a leftover cannot satisfy the check that
        // this case moved its file. remove_all also copes with the folder that the last case puts
        // in the file's place.
        std::filesystem::remove_all(aside);
        held.make();
        withStore([&](ChatDB& store) {
            EXPECT_EQ(store.createDBWithName("u"), held.opens);
            // The insert has to agree with the open: after a failed open the store has no file, so
            // the insert answers false and does not land in the store used before.
            EXPECT_EQ(store.insertMessage(messageIn("B", "m1", kMessageTime)), held.opens);
        });
        EXPECT_EQ(std::filesystem::exists(aside), held.movedAside);
        // Two tables mean a fresh store in each case that opens. Had the tables been added to the
        // other database, its own table would make three.
        if (held.opens) EXPECT_EQ(schemaOf(file).size(), 2u);
        else EXPECT_TRUE(std::filesystem::is_directory(file));
    }
}

TEST_F(ChatDBTest, ADroppedFileGoesWithItsLogAndTheSameNameStartsEmpty) {
    const auto file = a.documentsFolder() / "A_chat.db";
    withStore([](ChatDB& store) {
        ASSERT_TRUE(store.insertMessage(messageIn("B", "m1", kMessageTime)));
        store.drop_database();
    });
    // In write-ahead mode SQLite keeps -wal and -shm files beside the database. A log left behind
    // could be taken for that of the next file with the same name, so all three have to go.
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
    withStore([](ChatDB& store) {
        ASSERT_TRUE(store.createDBWithName("A"));
        EXPECT_TRUE(store.getAllMessagesForConversation("B").empty());
    });
}

TEST_F(ChatDBTest, EachMembersDeviceHasItsOwnStore) {
    platform::Device& b = world.device("B");
    configureSignedIn(b, "B");
    // The same getSharedInstance call gives B's store here and A's below. A's path is checked
    // after B opened its own, which shows that one Device's open does not switch the other's
    // store.
    onMain(b, [&] {
        ChatDB& store = ChatDB::getSharedInstance();
        ASSERT_TRUE(store.createDBWithName("B"));
        EXPECT_EQ(*store.databasePath(), b.documentsFolder() / "B_chat.db");
        ASSERT_TRUE(store.insertMessage(messageIn("A", "from-b", kMessageTime)));
    });
    withStore([&](ChatDB& store) {
        EXPECT_EQ(*store.databasePath(), a.documentsFolder() / "A_chat.db");
        EXPECT_FALSE(store.getMessageById("from-b"));
    });
}

TEST_F(ChatDBTest, AnIdThatIsNoPlainNameOpensNoFileAndLeavesTheStoreOnNone) {
    // The id becomes part of the file name, so "../A" would lead out of the documents folder and
    // "x/y" into a subfolder. A refusal also drops the store SetUp opened: reads and writes then
    // fail and do not go to A's file.
    for (const char* id : {"", ".", "..", "../A", "x/y"}) {
        withStore([&](ChatDB& store) {
            EXPECT_FALSE(store.createDBWithName(id)) << id;
            EXPECT_FALSE(store.databasePath()) << id;
            EXPECT_FALSE(store.insertMessage(messageIn("B", "m1", kMessageTime)));
            EXPECT_FALSE(store.getMessageById("m1"));
        });
    }
    std::vector<std::string> files;
    // Searches the World's whole folder, because a bad id could have put its file outside A's
    // documents. An empty id would give "_chat.db", which the suffix check catches too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(world.folder())) {
        if (entry.path().filename().string().ends_with("_chat.db")) files.push_back(entry.path().filename());
    }
    EXPECT_EQ(files, std::vector<std::string>{"A_chat.db"});
}

TEST_F(ChatDBTest, QuotesAndColumnNamesAsIdsSelectExactlyTheirOwnRows) {
    // SQLite reads a double-quoted word as a column when one has that name, so an id such as user
    // pasted into a statement in quotes would compare the column with itself and match every row.
    // The id with "or 1=1" would do the same by ending the quoted text early.
    const std::vector<std::string> ids = {"A",       "say \"hi\"", "it's",  "100%",   "a--b", "\" or 1=1 --",
                                          "user",    "sender",     "messageId", "conversationId", "archived"};
    const ChatTraceShown trace;  // the statements, read in the trace
    platform::LogCapture log;
    withStore([&](ChatDB& store) {
        // The time grows by one with each insert, so the "#2" message is newer than its partner
        // and comes first in the lists below.
        int64_t t = kMessageTime;
        for (const auto& id : ids) {
            ASSERT_TRUE(store.insertMessage(messageIn(id, id, ++t))) << id;
            ASSERT_TRUE(store.insertMessage(messageIn(id, id + "#2", ++t))) << id;
            ASSERT_TRUE(store.insertOrUpdateConversation(conversation(id, id, ++t))) << id;
        }
        for (const auto& id : ids) {
            SCOPED_TRACE(id);
            EXPECT_EQ(idsOf(store.getAllMessagesForConversation(id)), (std::vector<std::string>{id + "#2", id}));
            EXPECT_EQ(store.getMessageById(id)->messageId, id);
            const auto mine = store.getAllConversationsForUser(id, false, 0);
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].conversationId, id);
            EXPECT_EQ(store.getConversationById(id)->user, id);
        }
        // A removal takes its own rows only.
        EXPECT_TRUE(store.removeAllMessagesForConversation("conversationId"));
        EXPECT_TRUE(store.removeConversation("user"));
        EXPECT_TRUE(store.getAllMessagesForConversation("conversationId").empty());
        EXPECT_EQ(store.getAllMessagesForConversation("sender").size(), 2u);
        EXPECT_FALSE(store.getConversationById("user"));
        // Of the 11 conversations only the one with the id "user" is gone, so 10 are left; a
        // removal that took the word for a column would have emptied the table.
        EXPECT_EQ(store.getAllConversations().size(), ids.size() - 1);
        EXPECT_TRUE(store.updateMessage("messageId", ChatMessage::kStatusSeen));
        // The numbers are written out because they are what the file holds: a changed constant
        // would give rows already stored another meaning.
        EXPECT_EQ(store.getMessageById("messageId")->status, 300);
        EXPECT_EQ(store.getMessageById("messageId#2")->status, 100);
    });
    // The logged statements carry placeholders, never the values.
    for (const auto& line : log.lines()) {
        if (line.find("QUERY") == std::string::npos) continue;
        EXPECT_EQ(line.find("1=1"), std::string::npos) << line;
        EXPECT_EQ(line.find("it's"), std::string::npos) << line;
    }
}

TEST_F(ChatDBTest, PagesOfAConversationAreItsNewestMessagesSkippingTheOffset) {
    withStore([](ChatDB& store) {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(store.insertMessage(messageIn("B", "m" + std::to_string(i), kMessageTime + i * 1000)));
        // These five lie later than all of B's: m99 is at +99000 ms and c4 at +500004, so c4 leads
        // the list over all conversations, while B's pages must not contain any of them.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(store.insertMessage(messageIn("C", "c" + std::to_string(i), kMessageTime + 500000 + i)));
        std::vector<std::string> expected;
        // With 100 messages, newest first, an offset of 40 skips m99 to m60 and a limit of 40 then
        // gives m59 down to m20. An offset of 90 leaves only the last 10, and a limit of -1 means
        // no limit.
        for (int i = 59; i >= 20; --i) expected.push_back("m" + std::to_string(i));
        EXPECT_EQ(idsOf(store.getAllMessagesForConversation("B", 40, 40)), expected);
        EXPECT_EQ(store.getAllMessagesForConversation("B", 0, ChatDB::kRestoredMessages).front().messageId, "m99");
        EXPECT_EQ(store.getAllMessagesForConversation("B", 90, 40).size(), 10u);
        EXPECT_EQ(store.getAllMessagesForConversation("B", 0, -1).size(), 100u);
        const auto newest = store.getAllMessages();
        ASSERT_EQ(newest.size(), 40u);
        EXPECT_EQ(newest.front().messageId, "c4");
    });
}

// Messages inserted together go in as each would alone: one whose id the store holds already is left out, and
// the others are stored.
TEST_F(ChatDBTest, MessagesInsertedTogetherLeaveOutAnIdAlreadyStored) {
    withStore([](ChatDB& store) {
        ASSERT_TRUE(store.insertMessage(messageIn("B", "m0", kMessageTime)));
        ChatMessage again = messageIn("B", "m0", kMessageTime + 5);
        again.text = "another text";
        const std::vector<ChatMessage> messages = {messageIn("B", "m1", kMessageTime + 1), again,
                                                   messageIn("C", "m2", kMessageTime + 2)};
        // The duplicate stands between two new messages, so a count of 2 shows that it neither
        // stops the batch nor undoes what went in before it. The stored m0 keeps its first text.
        EXPECT_EQ(store.insertMessages(messages), 2u);
        EXPECT_EQ(store.getMessageById("m0")->text, "text of m0");
        EXPECT_EQ(storedFields(*store.getMessageById("m1")), storedFields(messages[0]));
        EXPECT_EQ(storedFields(*store.getMessageById("m2")), storedFields(messages[2]));
        EXPECT_EQ(store.insertMessages({}), 0u);
    });
}

TEST_F(ChatDBTest, UpdatesChangeStatusTextAndSnapshot) {
    withStore([](ChatDB& store) {
        ChatMessage message = messageIn("B", "m1", kMessageTime);
        message.status = ChatMessage::kStatusUploading;
        message.mtype = "image";
        ASSERT_TRUE(store.insertMessage(message));
        // messageIn leaves the metadata unset, and the next line dereferences it, so the image URL
        // has to be set first.
        message.setImageURL("https://x/p.png");
        message.metadata->width = 10;
        // The table has no column for the image's URL or width; they come back below only because
        // they travel in the snapshot text.
        EXPECT_TRUE(store.updateMessage("m1", ChatMessage::kStatusSending, "Image: https://x/p.png",
                                        message.snapshotAsJSONString()));
        auto stored = store.getMessageById("m1");
        EXPECT_EQ(stored->status, 0);
        EXPECT_EQ(stored->text, "Image: https://x/p.png");
        EXPECT_EQ(stored->imageURL(), "https://x/p.png");
        EXPECT_EQ(stored->metadata->width, 10);
        // A message without an id or a conversation is refused before it reaches the file.
        ChatMessage noId = messageIn("B", "x", kMessageTime);
        noId.messageId.reset();
        EXPECT_FALSE(store.insertMessageIfNotExists(noId));
        ChatMessage noConversation;
        noConversation.messageId = "y";
        EXPECT_FALSE(store.insertMessageIfNotExists(noConversation));
        EXPECT_FALSE(store.getMessageById("y"));
    });
}

// A message's snapshot in the file holding a value nested far deeper than the engine writes: read as no
// snapshot (copied as it was read, the value would recurse until the stack ends the process), the message's
// own columns kept.
TEST_F(ChatDBTest, ASnapshotNestedTooDeepReadsAsNone) {
    withStore([](ChatDB& store) {
        ASSERT_TRUE(store.insertMessage(messageIn("B", "m1", kMessageTime)));
        // The subtype stands beside the deep value, not inside it, and is still expected to be
        // unset: the snapshot is dropped as a whole, not just its deep part.
        const std::string deep = R"({"attributes":)" + tandivo::test::nestedObjects(100000) + R"(,"subtype":"info"})";
        ASSERT_TRUE(store.updateMessage("m1", ChatMessage::kStatusSending, "still read", deep));
        const auto stored = store.getMessageById("m1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->text, "still read");
        EXPECT_FALSE(stored->attributes);
        EXPECT_FALSE(stored->subtype);
    });
}

TEST_F(ChatDBTest, AConversationUpdateKeepsUserConversWithAndChannelAsFirstInserted) {
    withStore([](ChatDB& store) {
        const ChatConversation first = conversation("B", "A", kMessageTime);
        ASSERT_TRUE(store.insertOrUpdateConversation(first));
        ChatConversation stored = *store.getConversationById("B");
        EXPECT_EQ(stored, first);  // every field the row keeps comes back

        ChatConversation changed = first;
        // These three must be ignored by the update, while the fields set after them must be taken
        // over. Otherwise an update naming another user would move the row into that user's list.
        changed.user = "X";
        changed.conversWith = "Y";
        changed.channel_type = "group";
        changed.conversWith_fullname = "New With";
        changed.last_message_text = "newer";
        changed.is_new = false;
        changed.archived = true;
        changed.date = kMessageTime + 5;
        changed.status = 0;
        ASSERT_TRUE(store.insertOrUpdateConversation(changed));
        stored = *store.getConversationById("B");
        EXPECT_EQ(stored.user, "A");
        EXPECT_EQ(stored.conversWith, "B");
        EXPECT_EQ(stored.channel_type, "direct");
        EXPECT_EQ(stored.conversWith_fullname, "New With");
        EXPECT_EQ(stored.last_message_text, "newer");
        EXPECT_FALSE(stored.is_new);
        EXPECT_TRUE(stored.archived);
        EXPECT_EQ(stored.date, kMessageTime + 5);
        EXPECT_EQ(stored.status, 0);
        // The row is keyed by conversationId, so the second call changed the existing row and
        // added none, although it named another user.
        EXPECT_EQ(store.getAllConversations().size(), 1u);

        ChatConversation noId;
        EXPECT_FALSE(store.insertOrUpdateConversation(noId));
    });
}

TEST_F(ChatDBTest, ConversationListsByArchivedStateNewestFirstWithALimit) {
    withStore([](ChatDB& store) {
        for (int i = 0; i < 6; ++i) {
            ChatConversation c = conversation("c" + std::to_string(i), "A", kMessageTime + i);
            // The odd ones are archived: c1, c3 and c5. A limit of 0 means no limit here, and a
            // limit of 2 is applied after sorting, so it keeps the newest two, c5 and c3.
            c.archived = i % 2 == 1;
            ASSERT_TRUE(store.insertConversation(c));
        }
        ASSERT_TRUE(store.insertConversation(conversation("other", "Z", kMessageTime + 100)));
        auto ids = [](const std::vector<ChatConversation>& list) {
            std::vector<std::string> out;
            for (const auto& c : list) out.push_back(c.conversationId.value_or(""));
            return out;
        };
        EXPECT_EQ(ids(store.getAllConversationsForUser("A", false, 0)), (std::vector<std::string>{"c4", "c2", "c0"}));
        EXPECT_EQ(ids(store.getAllConversationsForUser("A", true, 0)), (std::vector<std::string>{"c5", "c3", "c1"}));
        EXPECT_EQ(ids(store.getAllConversationsForUser("A", true, 2)), (std::vector<std::string>{"c5", "c3"}));
        // This list has no user filter, so Z's row, the newest at +100, comes first; in A's lists
        // it must not appear.
        EXPECT_EQ(ids(store.getAllConversations()).front(), "other");
    });
}

TEST_F(ChatDBTest, TheManagerRemovesAConversationFromTheStoreAndTheCloud) {
    place("apps/chat/users/A/conversations/B", {{"recipient", "B"}, {"last_message_text", "hi"}, {"sender", "A"},
                                                {"timestamp", kMessageTime}, {"status", 2}, {"is_new", true}});
    auto snapshot = readOn(a, "apps/chat/users/A/conversations/B");
    ASSERT_TRUE(snapshot);
    withStore([&](ChatDB& store) {
        const ChatConversation c = ChatConversation::conversationFromSnapshotFactory(*snapshot, ChatUser("A", "Ann"));
        ASSERT_TRUE(store.insertOrUpdateConversation(c));
        ASSERT_TRUE(store.insertMessage(messageIn("B", "m1", kMessageTime)));
        ASSERT_TRUE(store.insertMessage(messageIn("C", "m2", kMessageTime)));
        ChatManager::getInstance()->updateConversationIsNew(*c.ref(), false);
    });
    // The change of is_new goes to the cloud asynchronously, so the server is asked only once
    // everything pending has run.
    world.drain();
    auto& server = world.world().shared<platform::cloud::DatabaseServer>();
    EXPECT_EQ(server.value("apps/chat/users/A/conversations/B/is_new"), false);
    withStore([&](ChatDB& store) {
        ChatManager::getInstance()->removeConversation(*store.getConversationById("B"));
        // The store's part of the removal is already visible in the same block, before any answer
        // from the cloud: the row and B's messages are gone, and C's message stays. The cloud node
        // is checked after the drain.
        EXPECT_FALSE(store.getConversationById("B"));
        EXPECT_TRUE(store.getAllMessagesForConversation("B").empty());
        EXPECT_EQ(store.getAllMessagesForConversation("C").size(), 1u);
    });
    world.drain();
    EXPECT_TRUE(server.value("apps/chat/users/A/conversations/B").is_null());
}

TEST_F(ChatDBTest, UseOffTheMainQueueIsReported) {
    std::vector<std::string> reported;
    auto previous = platform::setFailureHandler([&](const std::string& message) { reported.push_back(message); });
    {
        // Makes A the current Device without moving on to its main queue, so the call finds A's
        // store and only the queue is wrong.
        platform::DeviceScope scope(a);
        ChatDB::getSharedInstance().getMessageById("m1");
    }
    // The handler refers to the local list, so the previous one goes back before the assertions: a
    // failing ASSERT would leave the test with a handler pointing at a dead variable.
    platform::setFailureHandler(previous);
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.front().find("must run on the main queue"), std::string::npos) << reported.front();
}

// One life of A's Device on folder, as the executable restarting: fn runs with A's store on A's main queue.
bool withStoreIn(const std::filesystem::path& folder, const std::function<bool(ChatDB&)>& fn) {
    auto world = platform::World::create(tandivo::test::TestWorld::seededOptions(folder));
    auto device = world->makeDevice("A");
    bool result = false;
    platform::DeviceScope scope(*device);
    device->mainQueue().async([&] {
        ChatDB& store = ChatDB::getSharedInstance();
        // When the open fails, fn does not run and the answer is false. The block writes to a
        // local variable, so the drain below has to run it before this function returns.
        result = store.createDBWithName("A") && fn(store);
    });
    world->drain();
    return result;
}

TEST(ChatDBRestartTest, WhatTheStoreAnsweredBeforeAKillIsThereAfterIt) {
    tandivo::test::TempFolder folder;
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        return withStoreIn(folder.path(), [](ChatDB& store) {
            // The calls are chained with &&, so the child's answer is true only if both inserts
            // and the update were accepted before the kill.
            return store.insertMessage(messageIn("B", "m1", kMessageTime)) &&
                   store.insertMessage(messageIn("B", "m2", kMessageTime + 1)) &&
                   store.updateMessage("m1", ChatMessage::kStatusReturnReceipt);
        });
    }));
    // A second World on the same folder opens the file the killed process left. A false here means
    // the store did not open; its contents are checked by the lambda's own expectations, which is
    // why it simply returns true.
    EXPECT_TRUE(withStoreIn(folder.path(), [](ChatDB& store) {
        EXPECT_EQ(idsOf(store.getAllMessagesForConversation("B")), (std::vector<std::string>{"m2", "m1"}));
        const auto m1 = store.getMessageById("m1");
        EXPECT_TRUE(m1 && m1->status == ChatMessage::kStatusReturnReceipt);
        return true;
    }));
}

}  // namespace
}  // namespace tandivo::chat::test
