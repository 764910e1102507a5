/*
 * Drives the contacts of the chat engine from end to end: nodes placed at the backend travel
 * through the synchroniser of user A into the local store, and the tests read them back by id, by
 * search or as a whole list. The fixture opens A's store first, and the synchroniser is then
 * created, given its subscriber and started, all on the main queue. Work is asynchronous, so the
 * world is drained before a result is read, and its clock is advanced to let a synchronising pass
 * end. Later fixtures add restarts under shifted clocks and a store filled without any backend.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatSynchDelegate.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/queue.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/chat_trace_shown.h"
#include "tests/support/json.h"
#include "tests/support/moved_clock.h"

namespace tandivo::chat::test {
namespace {

struct EndCounter : ChatSynchDelegate {
    int ends = 0;
    void synchEnd() override { ++ends; }
};

// A contact without an id is listed as "(none)" instead of being dropped, so a bad row breaks the
// comparison with the expected ids.
std::vector<std::string> idsOf(const std::vector<ChatUser>& contacts) {
    std::vector<std::string> ids;
    for (const auto& contact : contacts) ids.push_back(contact.userId.value_or("(none)"));
    return ids;
}

ChatUser contactOf(const std::string& id, const std::string& firstname, const std::string& lastname) {
    ChatUser contact;
    contact.userId = id;
    contact.firstname = firstname;
    contact.lastname = lastname;
    contact.email = id + "@example.test";
    return contact;
}

class ChatContactsTest : public ChatSessionFixture {
protected:
    // Held by the fixture, so the count outlives a single synchroniser and adds up over restarts
    // within a test.
    std::shared_ptr<EndCounter> subscriber = std::make_shared<EndCounter>();

    void SetUp() override {
        ChatSessionFixture::SetUp();
        openContacts(a, "A");
    }

    // The store is one shared instance per device with one file open at a time: opening it for
    // another user switches every later read and write to that user's file.
    void openContacts(platform::Device& device, const std::string& userId) {
        onMain(device, [&] { ASSERT_TRUE(ChatContactsDB::getSharedInstance().createDBWithName(userId)); });
    }

    // A contact node as the backend writes it, World-side.
    void placeContact(const std::string& id, const nlohmann::json& node) { place("/apps/chat/contacts/" + id, node); }

    // A's session synchroniser, made and started the way the session start does it, with subscriber.
    std::shared_ptr<ChatContactsSynchronizer> startOnA() {
        std::shared_ptr<ChatContactsSynchronizer> synchronizer;
        onMain([&] {
            auto manager = ChatManager::getInstance();
            manager->createContactsSynchronizerForUser(*manager->loggedUser);
            synchronizer = manager->contactsSynchronizer;
            // The subscriber is added before the start, so that no end of a pass can go uncounted.
            // loggedUser is dereferenced above, which requires a signed-in session.
            synchronizer->addSynchSubscriber(subscriber);
            synchronizer->startSynchro();
        });
        return synchronizer;
    }

    // Reads the store directly and does not drain, so changes still under way are not seen;
    // callers drain first.
    std::optional<ChatUser> storedOnA(const std::string& id) {
        std::optional<ChatUser> stored;
        onMain([&] { stored = ChatContactsDB::getSharedInstance().getContactById(id); });
        return stored;
    }

    // The ids of A's contacts the store's search finds for text, in its order; queue names where it answered.
    std::vector<std::string> searchOnA(const std::string& text, std::string* queue = nullptr) {
        // The optional keeps "no answer came" apart from "nothing was found": the first fails the
        // expectation after the drain, the second gives an empty list.
        std::optional<std::vector<ChatUser>> found;
        onMain([&] {
            ChatContactsDB::getSharedInstance().searchContactsByFullnameSynchronized(text, [&](std::vector<ChatUser> contacts) {
                if (queue) *queue = platform::Queue::current() ? platform::Queue::current()->label() : "";
                found = std::move(contacts);
            });
        });
        world.drain();
        EXPECT_TRUE(found) << text;
        return idsOf(found.value_or(std::vector<ChatUser>{}));
    }

    std::vector<std::string> allStoredOnA() {
        std::vector<ChatUser> all;
        onMain([&] { all = ChatContactsDB::getSharedInstance().getAllContacts(); });
        return idsOf(all);
    }

    // The flag is kept in the user defaults under a key ending in the user's id, so it belongs to
    // A alone and outlives the synchroniser. A missing key counts as not over.
    bool firstSynchroOverOnA() {
        bool over = false;
        onMain([&] { over = platform::UserDefaults::current().boolValue("first-contacts-synchro-A").value_or(false); });
        return over;
    }

    static bool logged(const platform::LogCapture& log, const std::string& fragment) { return log.contains(fragment); }
};

TEST_F(ChatContactsTest, FirstPassStoresTheBackendsContactsAndEndsTwoSecondsAfterTheLastInsert) {
    // ann has no lastname and must be stored with an empty one, which leaves the space in the full
    // name "Ann ". The quote in joe's firstname must pass through the SQL unchanged. cy comes in
    // by the backend's own call instead of a placed node.
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Ann"}, {"email", "ann@example.test"}, {"timestamp", 1000500}});
    placeContact("joe", {{"uid", "joe"}, {"firstname", "Jo\"e"}, {"lastname", "Doe"}, {"timestamp", 2000700}});
    ASSERT_FALSE(world.world().shared<platform::chat_backend::ChatBackendService>().updateContact(
        "chat", {.uid = "cy", .firstname = "Cy", .lastname = "Dee", .email = "cy@example.test", .imageurl = ""}));
    auto synchronizer = startOnA();
    EXPECT_TRUE(synchronizer->synchronizing());
    world.drain();

    const auto ann = storedOnA("ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->lastname, "");
    EXPECT_EQ(ann->fullname(), "Ann ");
    // The backend's timestamp is in milliseconds and the store keeps whole seconds: 1000500
    // becomes 1000, the half second being cut off.
    EXPECT_EQ(ann->createdon, 1000);
    EXPECT_EQ(ann->email, "ann@example.test");
    ASSERT_TRUE(storedOnA("joe"));
    EXPECT_EQ(storedOnA("joe")->fullname(), "Jo\"e Doe");
    ASSERT_TRUE(storedOnA("cy"));
    EXPECT_EQ(storedOnA("cy")->email, "cy@example.test");

    EXPECT_TRUE(synchronizer->synchronizing());
    // Draining has stored the contacts but not used up the quiet time. One millisecond short of it
    // nothing may have ended; the next one must end the pass, once, and set the flag with it.
    world.advance(ChatContactsSynchronizer::kQuietMs - 1);
    EXPECT_EQ(subscriber->ends, 0);
    EXPECT_FALSE(firstSynchroOverOnA());
    world.advance(1);
    EXPECT_EQ(subscriber->ends, 1);
    EXPECT_FALSE(synchronizer->synchronizing());
    EXPECT_TRUE(firstSynchroOverOnA());
    // The end is reported once per pass and does not repeat while nothing happens.
    world.advance(10'000);
    EXPECT_EQ(subscriber->ends, 1);

    // The session start may report the same user again: no second listener (it would deliver every
    // contact again), only a fresh quiet time.
    platform::LogCapture log;
    onMain([&] { synchronizer->startSynchro(); });
    world.drain();
    EXPECT_FALSE(logged(log, "Insert contact"));
    EXPECT_FALSE(logged(log, "Update contact"));
    EXPECT_TRUE(synchronizer->synchronizing());
    world.advance(ChatContactsSynchronizer::kQuietMs);
    EXPECT_EQ(subscriber->ends, 2);
}

TEST_F(ChatContactsTest, InsertsAndChangesProlongThePassButRemovalsDoNot) {
    auto synchronizer = startOnA();
    world.drain();
    // The first quiet time would be over at 2000 ms. The insert at 1500 moves the end to 3500: at
    // 3000 no end is counted, and the last 500 ms bring it.
    world.advance(1500);
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Ann"}, {"timestamp", 1000}});
    world.drain();
    world.advance(1500);
    EXPECT_EQ(subscriber->ends, 0) << "an insert restarts the quiet time";
    world.advance(500);
    EXPECT_EQ(subscriber->ends, 1);

    placeContact("ann", {{"uid", "ann"}, {"firstname", "Anna"}, {"timestamp", 1000}});
    world.drain();
    EXPECT_EQ(storedOnA("ann")->firstname, "Anna");
    world.advance(ChatContactsSynchronizer::kQuietMs);
    EXPECT_EQ(subscriber->ends, 2) << "a change starts a pass of its own";

    // A null node is a removal. The row goes, but no pass is opened, so the count stays at 2
    // however long the clock runs.
    placeContact("ann", nullptr);
    world.drain();
    EXPECT_FALSE(storedOnA("ann"));
    world.advance(10'000);
    EXPECT_EQ(subscriber->ends, 2);
    EXPECT_FALSE(synchronizer->synchronizing());
}

// The backend's changes of one contact, delivered together, reach the store in the order they were made:
// handed off out of it, a removal overtaken by the change before it would leave a contact the backend ended.
TEST_F(ChatContactsTest, ChangesOfOneContactDeliveredTogetherAreStoredInTheirOrder) {
    startOnA();
    // Drained by itself, so that ann is already stored and the writes below arrive as changes, not
    // as inserts.
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Ann"}, {"timestamp", 1000}});
    world.drain();
    ASSERT_TRUE(storedOnA("ann"));

    // No drain between the three writes: they are delivered in one go, and only storing them in
    // order leaves Annabel as the final name.
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Anna"}, {"timestamp", 1000}});
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Annie"}, {"timestamp", 1000}});
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Annabel"}, {"timestamp", 1000}});
    world.drain();
    ASSERT_TRUE(storedOnA("ann"));
    EXPECT_EQ(storedOnA("ann")->firstname, "Annabel");

    placeContact("ann", {{"uid", "ann"}, {"firstname", "Anne"}, {"timestamp", 1000}});
    placeContact("ann", nullptr);
    world.drain();
    EXPECT_FALSE(storedOnA("ann")) << "removed after its last change";

    placeContact("cy", {{"uid", "cy"}, {"firstname", "Cy"}, {"timestamp", 2000}});
    world.drain();
    // The mirror of the case above: here a removal handled after the new insert would delete a
    // contact that the backend still has.
    placeContact("cy", nullptr);
    placeContact("cy", {{"uid", "cy"}, {"firstname", "Cyd"}, {"timestamp", 3000}});
    world.drain();
    ASSERT_TRUE(storedOnA("cy")) << "added again after its removal";
    EXPECT_EQ(storedOnA("cy")->firstname, "Cyd");
}

TEST_F(ChatContactsTest, NodesThatMakeNoContactAreSkipped) {
    // Four nodes make no contact: a text, a number, one without uid and one whose uid is a number.
    // The fifth is kept because its uid is valid; its numeric firstname is read as empty, giving
    // the full name " Kay".
    placeContact("text", "just a string");
    placeContact("number", 42);
    placeContact("nouid", {{"firstname", "No"}, {"timestamp", 10}});
    placeContact("baduid", {{"uid", 7}, {"timestamp", 10}});
    placeContact("ok", {{"uid", "ok"}, {"firstname", 5}, {"lastname", "Kay"}, {"timestamp", 20}});
    // Capture has to begin before the synchroniser starts, or the messages about the skipped nodes
    // would be missed.
    platform::LogCapture log;
    startOnA();
    world.drain();
    EXPECT_EQ(allStoredOnA(), std::vector<std::string>{"ok"});
    EXPECT_EQ(storedOnA("ok")->fullname(), " Kay");
    EXPECT_TRUE(logged(log, "ERROR. NO UID. INVALID USER."));

    // A stored contact whose node turns into text keeps its row.
    placeContact("ok", "now a string");
    world.drain();
    EXPECT_TRUE(logged(log, "ERROR. USER IS A STRING. MUST BE A DICTIONARY."));
    EXPECT_EQ(allStoredOnA(), std::vector<std::string>{"ok"});
}

TEST_F(ChatContactsTest, AfterARestartTheQueryBeginsAtTheNewestStoredContact) {
    const ChatTraceShown trace;  // what the engine did, read in its trace
    placeContact("ann", {{"uid", "ann"}, {"firstname", "Ann"}, {"timestamp", 1000500}});
    placeContact("bob", {{"uid", "bob"}, {"firstname", "Bob"}, {"timestamp", 2000700}});
    auto first = startOnA();
    world.drain();
    // The pass must be allowed to end here: that sets A's flag in the user defaults, which is why
    // the second synchroniser does not report itself as synchronising.
    world.advance(ChatContactsSynchronizer::kQuietMs);
    onMain([&] { first->dispose(); });
    first.reset();

    // The engine starts again for A: a fresh manager and the store reopened on A's file.
    configureSignedIn(a, "A");
    openContacts(a, "A");
    // Opened only after the restart, so that the inserts of the first pass are not mistaken for
    // work of the second.
    platform::LogCapture log;
    auto second = startOnA();
    EXPECT_FALSE(second->synchronizing()) << "the first pass of A is over on this Device";
    int64_t from = 0;
    onMain([&] { from = second->lastQueryTime(); });
    // Bob's 2000700 ms was stored as 2000 s and is turned back into 2000000 ms. The query
    // therefore starts slightly before Bob, who is delivered again as an update, while Ann at
    // 1000500 lies before it and is not.
    EXPECT_EQ(from, 2000000);
    world.drain();
    EXPECT_TRUE(logged(log, "Update contact Bob "));
    EXPECT_FALSE(logged(log, "contact Ann "));
    // The whole list comes newest first, by createdon: Bob at 2000, then Ann at 1000.
    EXPECT_EQ(allStoredOnA(), (std::vector<std::string>{"bob", "ann"}));
}

class ContactsClockMoved : public ChatContactsTest, public ::testing::WithParamInterface<tandivo::test::MovedClock> {
protected:
    // A's synchroniser let go after its pass, and the engine started again for A on A's files.
    std::shared_ptr<ChatContactsSynchronizer> restartOnA(std::shared_ptr<ChatContactsSynchronizer> running) {
        // The quiet time is run out before the dispose, so the first pass is recorded as over and
        // the restart queries from the newest stored contact.
        world.advance(ChatContactsSynchronizer::kQuietMs);
        onMain([&] { running->dispose(); });
        running.reset();
        configureSignedIn(a, "A");
        openContacts(a, "A");
        return startOnA();
    }
};

// A's synchroniser runs from the newest contact A stored; A and B write their own contacts, their phones'
// clocks off the cloud's; A's engine stops and the backend writes another contact meanwhile: A holds each.
TEST_P(ContactsClockMoved, EveryContactReachesAWhateverThePhonesClocks) {
    const auto& clock = GetParam();
    auto& backend = world.world().shared<platform::chat_backend::ChatBackendService>();
    ASSERT_FALSE(backend.updateContact("chat", {.uid = "ann", .firstname = "Ann", .lastname = "", .email = "", .imageurl = ""}));
    // Each clock case has two hooks, one before the engine runs and one while it does, and both
    // phones go through both. The backend writes by its own clock, so its timestamps and the
    // phones' can disagree.
    clock.beforeStart(a);
    clock.beforeStart(b);
    auto synchronizer = startOnA();
    world.drain();
    ASSERT_TRUE(storedOnA("ann"));
    // ann is now the newest stored contact, so this run starts its query from her time and no
    // longer from the beginning.
    synchronizer = restartOnA(synchronizer);
    world.drain();
    clock.whileRunning(a);
    clock.whileRunning(b);
    world.advance(1000);
    for (auto* device : {&a, &b}) {
        const std::string id = device == &a ? "A" : "B";
        // Two layers: the outer optional tells whether the completion ran, the inner one whether
        // it brought an error. An answered success is thus a set outer value holding an empty
        // inner one.
        std::optional<platform::OptionalError> answered;
        onMain(*device, [&] {
            ChatManager::getInstance()->createContactFor(contactOf(id, id + "nn", "Lee"),
                                                         [&](const platform::OptionalError& error) { answered = error; });
        });
        world.drain();
        ASSERT_TRUE(answered) << id;
        EXPECT_FALSE(answered->has_value()) << id << "'s own contact refused";
    }
    EXPECT_TRUE(storedOnA("A"));
    EXPECT_TRUE(storedOnA("B")) << "B's contact, written while A's synchroniser ran";

    world.advance(1000);
    ASSERT_FALSE(backend.updateContact("chat", {.uid = "cy", .firstname = "Cy", .lastname = "Dee", .email = "", .imageurl = ""}));
    synchronizer = restartOnA(synchronizer);
    world.drain();
    EXPECT_TRUE(storedOnA("cy")) << "written by the backend while A's engine was stopped";
    // The four are ann, A, B and cy, so nothing was lost and nothing was stored twice.
    EXPECT_EQ(allStoredOnA().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ContactsClockMoved, ::testing::ValuesIn(tandivo::test::movedClocks()),
                         tandivo::test::movedClockName<::testing::TestParamInfo<tandivo::test::MovedClock>>);

TEST_F(ChatContactsTest, ATimestampAfter2038SurvivesTheStore) {
    // In seconds this is 4102444800, more than the 2147483647 a signed 32-bit integer can hold, so
    // any narrowing on the way into or out of the store would change it. The query time is those
    // seconds times 1000, without the last 123 ms.
    const int64_t year2100Ms = 4102444800123;
    placeContact("late", {{"uid", "late"}, {"firstname", "Late"}, {"timestamp", year2100Ms}});
    auto synchronizer = startOnA();
    world.drain();
    ASSERT_TRUE(storedOnA("late"));
    EXPECT_EQ(storedOnA("late")->createdon, 4102444800);
    int64_t from = 0;
    onMain([&] { from = synchronizer->lastQueryTime(); });
    EXPECT_EQ(from, 4102444800000);
}

// Fills A's store directly with seven contacts and starts no synchroniser, so the expected results
// depend on the store alone. The names are picked for search: differing case, a quote, and the
// characters % and _.
class ChatContactsStoreTest : public ChatContactsTest {
protected:
    void SetUp() override {
        ChatContactsTest::SetUp();
        onMain([&] {
            auto& store = ChatContactsDB::getSharedInstance();
            for (const auto& contact : {contactOf("ann", "Ann", "Lee"), contactOf("jo", "Joanne", "Smith"),
                                        contactOf("han", "HANNAH", "X"), contactOf("bob", "Bob", "Stone"),
                                        contactOf("quote", "Jo\"e", "Doe"), contactOf("pct", "100%", "Sure"),
                                        contactOf("under", "a_b", "C")}) {
                ASSERT_TRUE(store.insertContact(contact));
            }
        });
    }
};

TEST_F(ChatContactsStoreTest, SearchTakesTheTypedTextLiterally) {
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    // "ann" is found inside Joanne and HANNAH too, whatever its case, and "n l" matches across the
    // space between the names. % and _ stand for themselves and are no wildcards. An empty text
    // finds everybody, in byte order of the full name: digits first, then capitals, and a_b last;
    // Jo"e precedes Joanne because the quote sorts before the letter a.
    const std::vector<Case> cases = {
        {"ann", {"ann", "han", "jo"}},
        {"ANN", {"ann", "han", "jo"}},
        {"n l", {"ann"}},
        {"EE", {"ann"}},
        {"ann lee!", {}},
        {"", {"pct", "ann", "bob", "han", "quote", "jo", "under"}},
        {"\"", {"quote"}},
        {"%", {"pct"}},
        {"_", {"under"}},
        {"' OR 1=1 --", {}},
    };
    for (const auto& c : cases) {
        std::string queue;
        EXPECT_EQ(searchOnA(c.text, &queue), c.ids) << c.text;
        // The answer arrives on the store's own queue, so a caller that touches the interface has
        // to switch to the main queue itself. The label is compared exactly as it is spelled.
        EXPECT_EQ(queue, "db.sqllite");
    }
}

// The search reads the names' index: it follows a rename, an update and a removal, folds ASCII letters only
// as before, and a file kept by a build without the index gets it, filled, at its next open.
TEST_F(ChatContactsStoreTest, SearchFollowsEveryChangeOfTheNamesAndAnOlderFile) {
    onMain([&] {
        auto& store = ChatContactsDB::getSharedInstance();
        store.updateContact(contactOf("bob", "Robert", "Stone"));
        // The literal is split before "ez" because a hex escape takes in every hex digit that
        // follows, and the e would become part of it.
        store.insertContact(contactOf("elo", "\xC3\x89lodie", "\xC3\x91u\xC3\xB1" "ez"));
        store.removeContactSynchronized("jo", nullptr);
    });
    world.drain();
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    // The first four cases follow the rename of bob and the removal of jo, whose id is gone while
    // the text "jo" still finds Jo"e. For Élodie, LO matches lo but the accented capital must
    // match exactly, so the lower-case é finds nothing.
    const std::vector<Case> cases = {
        {"bob", {}},
        {"rob", {"bob"}},
        {"joanne", {}},
        {"jo", {"quote"}},
        {"\xC3\x89LO", {"elo"}},
        {"\xC3\xA9lo", {}},
        {"u\xC3\xB1" "EZ", {"elo"}},
    };
    const auto expectCases = [&] {
        for (const auto& c : cases) EXPECT_EQ(searchOnA(c.text), c.ids) << c.text;
    };
    expectCases();

    std::filesystem::path file;
    onMain([&] { file = *ChatContactsDB::getSharedInstance().databasePath(); });
    // The path is read while A's file is open; opening B then takes the store off that file,
    // before a second connection alters it.
    openContacts(a, "B");
    sqlite3* older = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &older), SQLITE_OK);
    // Without this table the file looks like one from a build that had no index, while the
    // contacts themselves remain in it.
    EXPECT_EQ(sqlite3_exec(older, "drop table contact_name_suffixes", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(older);
    openContacts(a, "A");
    expectCases();
    // ann's names have not been written since the table was dropped, so finding her shows that the
    // reopening filled the index from the stored contacts.
    EXPECT_EQ(searchOnA("lee"), std::vector<std::string>{"ann"});
}

TEST_F(ChatContactsStoreTest, MultipleContactsByIds) {
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> found;
    };
    // An empty list finds nobody and an unknown id is passed over without spoiling the rest. The
    // last id would match every row if it were pasted into the statement, so it has to be compared
    // as plain text.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"bob"}, {"bob"}},
        {{"ann", "nobody", "bob", "quote"}, {"ann", "bob", "quote"}},
        {{"x') OR ('1'='1"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> direct;
        std::optional<std::vector<ChatUser>> queued;
        onMain([&] {
            auto& store = ChatContactsDB::getSharedInstance();
            direct = idsOf(store.getMultipleContactsByIds(c.ids));
            store.getMultipleContactsByIdsSyncronized(c.ids, [&](std::vector<ChatUser> contacts) { queued = std::move(contacts); });
        });
        world.drain();
        // The lookup's order is not part of what is tested; both results are sorted and compared
        // with ids listed alphabetically.
        std::sort(direct.begin(), direct.end());
        EXPECT_EQ(direct, c.found);
        ASSERT_TRUE(queued);
        auto queuedIds = idsOf(*queued);
        std::sort(queuedIds.begin(), queuedIds.end());
        EXPECT_EQ(queuedIds, c.found);
    }
}

TEST_F(ChatContactsStoreTest, EachUserHasAFileOfTheirOwnAndIdsThatNameNoFileAreRefused) {
    EXPECT_TRUE(storedOnA("ann"));
    openContacts(a, "B");
    EXPECT_FALSE(storedOnA("ann"));
    openContacts(a, "A");
    EXPECT_TRUE(storedOnA("ann"));
    // A refused id does not leave the previous file open: the path is empty, inserts fail, and
    // even ann, just found in A's file, can no longer be read.
    for (const std::string id : {"", "..", "a/b", "../A"}) {
        onMain([&] {
            auto& store = ChatContactsDB::getSharedInstance();
            EXPECT_FALSE(store.createDBWithName(id)) << id;
            EXPECT_FALSE(store.databasePath()) << id;
            EXPECT_FALSE(store.insertContact(contactOf("x", "X", "Y"))) << id;
        });
        EXPECT_FALSE(storedOnA("ann")) << id;
    }
}

TEST_F(ChatContactsStoreTest, InsertOrUpdateKeepsOneRowAndAnswersOnTheStoresQueue) {
    std::string queue;
    onMain([&] {
        auto changed = contactOf("ann", "Annie", "Lee");
        changed.createdon = 77;
        ChatContactsDB::getSharedInstance().insertOrUpdateContactSyncronized(changed, [&] {
            queue = platform::Queue::current()->label();
        });
        // A null completion is accepted, and the contact is written all the same.
        ChatContactsDB::getSharedInstance().insertOrUpdateContactSyncronized(contactOf("new", "New", "One"), nullptr);
    });
    world.drain();
    EXPECT_EQ(queue, "db.sqllite");
    EXPECT_EQ(storedOnA("ann")->fullname(), "Annie Lee");
    EXPECT_EQ(storedOnA("ann")->createdon, 77);
    EXPECT_TRUE(storedOnA("new"));
    // Seven contacts from the set-up plus the new one make eight; a ninth would mean that ann had
    // been inserted again instead of updated.
    EXPECT_EQ(allStoredOnA().size(), 8u);
}

TEST_F(ChatContactsTest, ManagerContactOperations) {
    // A writes A's own contact; the rules keep A off B's node; an id that is not one key is refused here.
    std::vector<std::pair<std::string, bool>> writes = {{"A", true}, {"B", false}, {"a/b", false}, {"", false}};
    for (const auto& [id, succeeds] : writes) {
        std::optional<platform::OptionalError> answered;
        onMain([&] {
            ChatManager::getInstance()->createContactFor(contactOf(id, "First", "Last"),
                                                         [&](const platform::OptionalError& error) { answered = error; });
        });
        world.drain();
        ASSERT_TRUE(answered) << id;
        EXPECT_EQ(!answered->has_value(), succeeds) << id;
    }
    const auto node = readOn(a, "/apps/chat/contacts/A");
    ASSERT_TRUE(node && node->exists());
    EXPECT_EQ(node->value()["uid"], "A");
    EXPECT_EQ(node->value()["lastname"], "Last");
    EXPECT_TRUE(node->value()["timestamp"].is_number_integer());
    // Taken as a path, the id a/b would have created a child below contacts/a; the absence of that
    // node shows that nothing was written there.
    EXPECT_FALSE(readOn(a, "/apps/chat/contacts/a")->exists());

    // The remote reader follows the node; the local reader answers on the main queue.
    std::vector<std::string> heard;
    // The reader is attached before B's node exists and hears nothing for the empty place.
    // Draining after each write delivers the two versions separately, so both names must be heard,
    // in order.
    onMain([&] {
        ChatManager::getInstance()->getUserInfoRemote("B", [&](const ChatUser& user) { heard.push_back(user.firstname); });
    });
    world.drain();
    placeContact("B", {{"uid", "B"}, {"firstname", "Bea"}, {"timestamp", 5}});
    world.drain();
    placeContact("B", {{"uid", "B"}, {"firstname", "Beatrix"}, {"timestamp", 6}});
    world.drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"Bea", "Beatrix"}));

    // C is put into the local store only and has no node at the backend, so an answer can have
    // come from nowhere else.
    onMain([&] { ASSERT_TRUE(ChatContactsDB::getSharedInstance().insertContact(contactOf("C", "Cy", "Dee"))); });
    std::optional<ChatUser> local;
    bool onMainQueue = false;
    onMain([&] {
        ChatManager::getInstance()->getContactLocalDB("C", [&](std::optional<ChatUser> contact) {
            // The queue is noted inside the completion, since only there does it show where the
            // answer was delivered.
            onMainQueue = a.isMainQueueCurrent();
            local = std::move(contact);
        });
    });
    world.drain();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->fullname(), "Cy Dee");
    EXPECT_TRUE(onMainQueue);
}

}  // namespace
}  // namespace tandivo::chat::test
