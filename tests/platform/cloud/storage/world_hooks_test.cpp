/*
 * Exercises the storage server from the World's side: watching a folder, storing and deleting
 * files, and handing out addresses without a member's token. Device puts and removes go through
 * the fixture's clients and the storage rules, while calls on the server act directly, and both
 * kinds reach the same observers as changes. Those changes are delivered later on a queue of the
 * World's, so a test drains the World before it reads what an observer collected. The last test
 * also writes to the database, whose tree the storage rules consult at each put.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/runtime/device.h"
#include "tests/platform/cloud/storage/storage_fixture.h"
#include "tests/support/error_code.h"

namespace platform::cloud {
namespace {

using tandivo::test::code;

// A change as one line: who made it, what happened, the path and its size.
std::string describe(const StorageChange& change) {
    // Starting from a std::string makes the additions concatenate; a three-byte put by a Device
    // reads "device stored users/<uid>/a.jpg 3".
    return std::string(change.worldSide ? "world " : "device ") + (change.kind == StorageChange::Kind::Stored ? "stored " : "deleted ") +
           change.metadata.path + " " + std::to_string(change.metadata.size);
}

class StorageWorldHooksTest : public tandivo::test::StorageTest {
protected:
    // The same World-wide instance that setRules configures and that the Devices' clients talk to.
    StorageServer& server() { return t.world().shared<StorageServer>(); }
    // The callback keeps a reference to lines, so the vector must outlive the returned
    // Subscription; callers declare it first, which destroys it last.
    Subscription observe(const std::string& folder, std::vector<std::string>& lines) {
        auto observed =
            server().observeFiles(folder, [&lines](const StorageChange& change) { lines.push_back(describe(change)); });
        EXPECT_TRUE(observed.ok());
        return std::move(*observed.value);
    }
};

TEST_F(StorageWorldHooksTest, AnObserverHearsEachStoredAndDeletedFileOfItsFolderInOrder) {
    const std::string uid = signUp("a");
    const std::string folder = "users/" + uid;
    std::vector<std::string> lines;
    Subscription observing = observe(folder, lines);
    std::vector<std::string> everything;
    Subscription observingAll = observe("", everything);

    ASSERT_TRUE(put("a", folder + "/a.jpg", platform::bytesOf("one")).ok());
    // This path shares the folder's text as a prefix but names a sibling folder, so a plain prefix
    // match would wrongly report it to the first observer.
    ASSERT_TRUE(put("a", folder + "x/b.jpg", platform::bytesOf("other folder")).ok());
    ASSERT_TRUE(server().storeFile(folder + "/thumb/a.jpg", platform::bytesOf("small"), "image/jpeg").ok());
    ASSERT_FALSE(server().deleteFile(folder + "/a.jpg"));
    EXPECT_TRUE(lines.empty() || lines.size() == 1) << "nothing is called inside the World's calls";
    // The outer optional tells whether the callback ran at all, the inner one whether it carried
    // an error.
    std::optional<OptionalError> removed;
    storage("a").remove(folder + "/thumb/a.jpg", [&](const OptionalError& error) { removed = error; });
    t.drain();
    ASSERT_TRUE(removed && !*removed);

    // A deletion still carries the size of the file that went, 3 and 5 bytes here.
    EXPECT_EQ(lines, (std::vector<std::string>{"device stored " + folder + "/a.jpg 3", "world stored " + folder + "/thumb/a.jpg 5",
                                               "world deleted " + folder + "/a.jpg 3", "device deleted " + folder + "/thumb/a.jpg 5"}));
    // The four changes above plus the sibling folder's b.jpg.
    EXPECT_EQ(everything.size(), 5u);
}

TEST_F(StorageWorldHooksTest, WorldSideWritesGoPastTheRulesAndObserversRunOnTheirOwnQueue) {
    setRules(R"({"rules": {".read": true, ".write": false}})");
    const std::string uid = signUp("a");
    std::vector<const Queue*> queues;
    auto observed = server().observeFiles("", [&](const StorageChange&) {
        queues.push_back(Queue::current());
        // The callback belongs to no Device, even when a Device is in use elsewhere in the test.
        EXPECT_EQ(Device::currentOrNull(), nullptr);
    });
    ASSERT_TRUE(observed.ok());

    // A refused put changes nothing, so it must not reach the observer; the count of two below
    // relies on that.
    EXPECT_EQ(put("a", "shared/a.jpg", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized));
    const auto stored = server().storeFile("shared/a.jpg", platform::bytesOf("made by the World"), "");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value->contentType, "application/octet-stream");
    const auto url = address("a", "shared/a.jpg");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(fetch("a", *url.value).body, platform::bytesOf("made by the World"));
    ASSERT_FALSE(server().deleteFile("shared/a.jpg"));
    t.drain();
    // One entry for the World's store and one for its delete.
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[0], queues[1]);
    EXPECT_NE(queues[0], &t.device("a").mainQueue());
}

// An address from fileAddress carries its own token, so it reads even where the rules deny
// everyone. Storing the path again replaces that token, which is why the address has to be asked
// for anew after each store.
TEST_F(StorageWorldHooksTest, AWorldSideAddressServesItsFileWhatTheRulesSayAndIsNewForEachVersion) {
    setRules(R"({"rules": {".read": false, ".write": false}})");
    signUp("a");
    ASSERT_TRUE(server().storeFile("utils/note.pdf", platform::bytesOf("first"), "application/pdf").ok());
    const auto first = server().fileAddress("utils/note.pdf");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(fetch("a", *first.value).body, platform::bytesOf("first"));
    ASSERT_TRUE(server().storeFile("utils/note.pdf", platform::bytesOf("second"), "application/pdf").ok());
    const auto second = server().fileAddress("utils/note.pdf");
    ASSERT_TRUE(second.ok());
    EXPECT_NE(*second.value, *first.value);
    EXPECT_EQ(fetch("a", *first.value).status, 403) << "the old version's token no longer reads";
    ASSERT_FALSE(server().deleteFile("utils/note.pdf"));
    // With the file gone the answer is 404, unlike the 403 for an outdated token on a file that
    // still exists.
    EXPECT_EQ(fetch("a", *second.value).status, 404);
}

// A malformed path or content type is an InvalidArgument, while a well-formed path that holds
// nothing is ObjectNotFound.
TEST_F(StorageWorldHooksTest, BadWorldSideCallsAreRefused) {
    EXPECT_EQ(server().storeFile("../outside", platform::bytesOf("x"), "").error->code,
              code(StorageError::InvalidArgument));
    EXPECT_EQ(server().storeFile("a.jpg", platform::bytesOf("x"), "text/\n").error->code,
              code(StorageError::InvalidArgument));
    EXPECT_EQ(server().deleteFile("a//b")->code, code(StorageError::InvalidArgument));
    EXPECT_EQ(server().deleteFile("missing.jpg")->code, code(StorageError::ObjectNotFound));
    EXPECT_EQ(server().fileAddress("a//b").error->code, code(StorageError::InvalidArgument));
    EXPECT_EQ(server().fileAddress("missing.jpg").error->code, code(StorageError::ObjectNotFound));
    EXPECT_EQ(server().observeFiles("a/../b", [](const StorageChange&) {}).error->code,
              code(StorageError::InvalidArgument));
}

TEST_F(StorageWorldHooksTest, StorageRulesReadTheDatabaseThroughRoot) {
    // The json delimiter is needed because the rule ends in exists() followed by a quote, which
    // would close a plain raw string early.
    setRules(R"json({"rules": {"rooms": {"$room": {
        ".read": "auth != null",
        ".write": "root.child('rooms/' + $room + '/owner').val() == auth.uid && !data.exists()"}}}})json");
    const std::string ann = signUp("a");
    const std::string bob = signUp("b");
    auto& database = t.world().shared<DatabaseServer>();
    // Written on the server's side, so no member needs database access to name the room's owner.
    ASSERT_FALSE(database.setValue("rooms/r1/owner", ann));

    EXPECT_TRUE(put("a", "rooms/r1/a.jpg", platform::bytesOf("x")).ok());
    EXPECT_EQ(put("b", "rooms/r1/b.jpg", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized));
    EXPECT_EQ(put("a", "rooms/r2/a.jpg", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized))
        << "no owner";
    ASSERT_FALSE(database.setValue("rooms/r1/owner", bob));
    // The earlier refusal left no b.jpg behind, so the !data.exists() clause still holds on this
    // second try.
    EXPECT_TRUE(put("b", "rooms/r1/b.jpg", platform::bytesOf("x")).ok()) << "the rules read the tree as it is now";
    // A fresh name, so that the refusal comes from the changed owner and not from a file already
    // there.
    EXPECT_EQ(put("a", "rooms/r1/c.jpg", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized));
}

}  // namespace
}  // namespace platform::cloud
