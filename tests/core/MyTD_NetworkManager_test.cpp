/*
 * Runs one phone's cloud core against the World's database and storage and checks what callers get
 * back: connection events, guarded writes and uploads, the version watch and check, counter
 * transactions and downloads. The completions write into an Answer held by the test, which notes
 * the result with the queue and thread it came on. Answers from the servers arrive when the World
 * is drained, so what an Answer holds before that was given inside the call. A test that needs an
 * online core calls core() and drains first, because writes and uploads fail at once until the
 * first connected answer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/client.h"
#include "platform/cloud/storage/server.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "tests/core/cloud_core_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using platform::cloud::DatabaseReference;

const platform::Error kGeneric = MyTD_Utils::createGenericErrorWithCode(0);

// What a completion received (the last time), how often, and where it ran.
struct Answer {
    int calls = 0;
    std::optional<platform::Error> error;
    std::optional<json> value;
    std::optional<std::string> text;
    // Null when the completion ran on no queue, as it does for a write refused inside the call.
    platform::Queue* queue = nullptr;
    std::thread::id thread;

    bool called() const { return calls > 0; }
    // Overwrites the last result but keeps counting, so a completion that runs twice shows in
    // calls.
    void record(std::optional<platform::Error> e, std::optional<json> v, std::optional<std::string> t) {
        ++calls;
        error = std::move(e);
        value = std::move(v);
        text = std::move(t);
        queue = platform::Queue::current();
        thread = std::this_thread::get_id();
    }
};

// A completion of the upload that records into answer.
MyTD_NetworkManager::UploadCompletion recordUpload(Answer& answer) {
    // Holds a reference, so answer must outlive the last drain() that can run the completion.
    return [&answer](const std::optional<std::string>& url, const std::optional<platform::Error>& error) {
        answer.record(error, std::nullopt, url);
    };
}

class MyTD_NetworkManagerTest : public CloudCoreTest {
protected:
    // A completion of the guarded write that records into answer.
    static MyTD_NetworkManager::WriteCompletion recordWrite(Answer& answer) {
        // Answer has no field for a database reference, so its address goes into text, where the
        // tests compare it with the caller's.
        return [&answer](const std::optional<platform::Error>& error, const DatabaseReference& ref) {
            answer.record(error, std::nullopt, ref.url());
        };
    }
    platform::Queue* mainQueue() { return &phone.mainQueue(); }
};

TEST_F(MyTD_NetworkManagerTest, BeforeTheFirstConnectedAnswerWritesAndUploadsFailAtOnceOnTheCallersThread) {
    // Signed in, so the upload below cannot fail for want of a user, and so there is an idToken
    // for the last check.
    signIn("ana");
    // The answers the core's connection watch gets, seen by a listener of its own.
    std::vector<std::string> answers;
    at(".info/connected").observe(platform::cloud::DatabaseEventType::Value, [&](const auto& snapshot, const auto&) {
        answers.push_back(snapshot.value() == json(true) ? MyTD_EVENT_CONNECTED : MyTD_EVENT_DISCONNECTED);
    });
    const DatabaseReference notes = at("test_marsek/notes");
    Answer write;
    // Nothing has been drained yet, so the core has not had its first answer and counts as
    // offline, though the phone can reach the server.
    core().updateChildValuesOnRef(notes, {{"n1/text", "hello"}}, recordWrite(write));
    ASSERT_TRUE(write.called()) << "answered inside the call";
    EXPECT_EQ(write.error, kGeneric);
    EXPECT_EQ(write.error->domain, "");
    EXPECT_EQ(write.text, notes.url()) << "the completion gets the caller's reference";
    EXPECT_EQ(write.thread, std::this_thread::get_id());
    EXPECT_EQ(write.queue, nullptr) << "not moved to any queue";

    Answer upload;
    core().uploadFileAndGetUrl(platform::bytesOf("picture"), "media/ana/a.jpg", recordUpload(upload));
    ASSERT_TRUE(upload.called());
    EXPECT_EQ(upload.thread, std::this_thread::get_id());
    EXPECT_EQ(upload.error, kGeneric);
    EXPECT_EQ(upload.text, std::nullopt);
    EXPECT_EQ(phone.findShared<platform::cloud::StorageClient>(), nullptr) << "storage is never asked";

    world.drain();
    EXPECT_TRUE(core().isConnected());
    EXPECT_EQ(answers, (std::vector<std::string>{MyTD_EVENT_DISCONNECTED, MyTD_EVENT_CONNECTED}));
    for (const auto& event : events) EXPECT_TRUE(event.onMain) << event.name;
    EXPECT_EQ(takeEventNames(), answers) << "one event per answer";
    EXPECT_EQ(server().value("test_marsek/notes"), json(nullptr)) << "the refused write is not queued";
    // Still one call each after the connection came up: a refused request is not answered a second
    // time.
    EXPECT_EQ(write.calls, 1);
    EXPECT_EQ(upload.calls, 1);
    EXPECT_FALSE(world.world().shared<platform::cloud::StorageServer>().metadata("test_marsek/media/ana/a.jpg",
                                                                                 phone.credentials().get().idToken)
                     .ok());
}

TEST_F(MyTD_NetworkManagerTest, EveryConnectionAnswerPostsOneEventOnTheMainQueueAndSetsTheFlag) {
    // Cut off before the core is first used, so the first answer is false and no connected event
    // follows it in the same drain.
    world.world().setReachable(phone, false);
    core();
    world.drain();
    EXPECT_EQ(takeEventNames(), std::vector<std::string>{MyTD_EVENT_DISCONNECTED});
    EXPECT_FALSE(core().isConnected());

    world.world().setReachable(phone, true);
    world.drain();
    // Looked at before takeEventNames(), which empties the list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events.front().onMain);
    EXPECT_EQ(events.front().userInfo, json::object());
    EXPECT_EQ(takeEventNames(), std::vector<std::string>{MyTD_EVENT_CONNECTED});
    EXPECT_TRUE(core().isConnected());

    Answer write;
    // Each key is a path below the reference, so n1/text and n2/text change two child nodes in one
    // update.
    core().updateChildValuesOnRef(at("test_marsek/notes"), {{"n1/text", "hello"}, {"n2/text", "again"}},
                                  recordWrite(write));
    EXPECT_FALSE(write.called()) << "online, the database answers later";
    world.drain();
    ASSERT_EQ(write.calls, 1);
    EXPECT_EQ(write.error, std::nullopt);
    EXPECT_EQ(write.queue, mainQueue());
    EXPECT_EQ(server().value("test_marsek/notes"), (json{{"n1", {{"text", "hello"}}}, {"n2", {{"text", "again"}}}}));

    world.world().setReachable(phone, false);
    world.drain();
    EXPECT_EQ(takeEventNames(), std::vector<std::string>{MyTD_EVENT_DISCONNECTED});
    Answer offline;
    // No drain() before the check: once the disconnected answer is in, a write is again refused
    // inside the call.
    core().updateChildValuesOnRef(at("test_marsek/notes"), {{"n3/text", "lost"}}, recordWrite(offline));
    EXPECT_EQ(offline.error, kGeneric);
}

TEST_F(MyTD_NetworkManagerTest, AWriteTheDatabaseRefusesAnswersItsOwnError) {
    // Of the whole tree just open may be written, so the update of test_marsek/closed/x goes out
    // and the database denies it. The core passes that error on and does not put the generic one
    // in its place.
    ASSERT_FALSE(server().setRules(json{{"rules", {{"open", {{".read", true}, {".write", true}}}}}}));
    core();
    world.drain();
    Answer write;
    core().updateChildValuesOnRef(at("test_marsek"), {{"closed/x", 1}}, recordWrite(write));
    world.drain();
    ASSERT_EQ(write.calls, 1);
    EXPECT_EQ(write.error, platform::cloud::databaseError(platform::cloud::DatabaseError::PermissionDenied, ""));
    EXPECT_EQ(write.text, at("test_marsek").url());
}

TEST_F(MyTD_NetworkManagerTest, TheVersionWatchPostsEveryValueButNotARemoval) {
    const std::string path = "test_marsek/public/APP_MIN_VERSION_ALLOWED";
    core();
    world.drain();
    events.clear();
    // Empties events on each call, so a result holds just what was posted since the call before.
    const auto versionEvents = [&] {
        std::vector<json> values;
        for (const auto& event : std::exchange(events, {})) {
            if (event.name != MyTD_EVENT_PUBLIC_VERSION_UPDATED) continue;
            EXPECT_TRUE(event.onMain);
            values.push_back(event.userInfo);
        }
        return values;
    };

    ASSERT_FALSE(server().setValue(path, -1));
    world.drain();
    EXPECT_EQ(versionEvents(), (std::vector<json>{json{{"APP_MIN_VERSION_ALLOWED", -1}}}));
    ASSERT_FALSE(server().setValue(path, 106));
    world.drain();
    EXPECT_EQ(versionEvents(), (std::vector<json>{json{{"APP_MIN_VERSION_ALLOWED", 106}}}));
    // Storing null removes the node, and for that the watch posts nothing, unlike the -1 above,
    // which is posted as an ordinary value.
    ASSERT_FALSE(server().setValue(path, nullptr));
    world.drain();
    EXPECT_EQ(versionEvents(), std::vector<json>{});
}

TEST_F(MyTD_NetworkManagerTest, CheckVersionAnswersOnceOnTheBackgroundQueue) {
    struct Case {
        const char* name;
        json stored;
        json rules;
        std::optional<json> value;
        std::optional<platform::Error> error;
    };
    const json everything = json{{"rules", {{".read", true}, {".write", true}}}};
    // A missing node and a refused read both leave the value empty; the error tells them apart,
    // generic for the first and the database's own for the second. The maintenance case shows that
    // -1 comes back as a value and not as an error.
    const Case cases[] = {
        {"missing node", nullptr, everything, std::nullopt, kGeneric},
        {"a version", 105, everything, 105, std::nullopt},
        {"maintenance", -1, everything, -1, std::nullopt},
        {"read refused", 105, json{{"rules", {{"other", {{".read", true}}}}}}, std::nullopt,
         platform::cloud::databaseError(platform::cloud::DatabaseError::PermissionDenied, "")},
    };
    core();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules are opened before the value is stored and narrowed after it, so a case's rules
        // meet the read and not the storing.
        ASSERT_FALSE(server().setRules(everything));
        ASSERT_FALSE(server().setValue("test_marsek/public/APP_MIN_VERSION_ALLOWED", c.stored));
        ASSERT_FALSE(server().setRules(c.rules));
        world.drain();
        Answer answer;
        core().checkVersion([&](const std::optional<json>& value, const std::optional<platform::Error>& error) {
            answer.record(error, value, std::nullopt);
        });
        world.drain();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.queue, &MyTD_CloudListener::deliveryQueue());
        EXPECT_EQ(answer.value, c.value);
        EXPECT_EQ(answer.error, c.error);
    }
}

TEST_F(MyTD_NetworkManagerTest, TheCounterTransactionAddsAs32BitIntegers) {
    struct Case {
        const char* key;
        json stored;
        int32_t added;
        json expected;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The stored number is cut to a whole one before adding: 2.7 becomes 2 and gives 3, where
    // rounding first would give 4. The largest value, 2147483647, plus 1 wraps to -2147483648. A
    // missing node counts as 0, while text and a node with children stay as they are.
    const Case cases[] = {
        {"missing", nullptr, 5, 5},
        {"existing", 3, -1, 2},
        {"wraps", kMax, 1, kMin},
        {"fraction", 2.7, 1, 3},
        {"not_a_counter", "seven", 1, "seven"},
        {"a_node", json{{"a", 1}}, 1, json{{"a", 1}}},
    };
    core();
    world.drain();
    for (const auto& c : cases) ASSERT_FALSE(server().setValue(std::string("test_marsek/counters/") + c.key, c.stored));
    for (const auto& c : cases) core().addValueToCounter(at("test_marsek/counters").child(c.key), c.added);
    world.drain();
    for (const auto& c : cases) {
        EXPECT_EQ(server().value(std::string("test_marsek/counters/") + c.key), c.expected) << c.key;
    }
}

TEST_F(MyTD_NetworkManagerTest, AnUploadStoresUnderTheEnvironmentRootAndDownloadsBack) {
    signIn("ana");
    core();
    world.drain();
    const platform::Bytes picture = platform::bytesOf("a small picture");
    Answer upload;
    // The path is given without the environment root; the core puts test_marsek/ in front, as the
    // address parsed below shows.
    core().uploadFileAndGetUrl(picture, "media/ana/a_1.jpg", recordUpload(upload));
    world.drain();
    ASSERT_EQ(upload.calls, 1);
    ASSERT_EQ(upload.error, std::nullopt);
    EXPECT_EQ(upload.queue, mainQueue());
    ASSERT_TRUE(upload.text);
    const auto address = platform::cloud::StorageAddress::parse(*upload.text);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->path, "test_marsek/media/ana/a_1.jpg");

    std::optional<platform::Bytes> downloaded;
    std::vector<int> progress;
    // Two overloads fetch the same address: this one reports errors and progress, the one below
    // just the data or nothing.
    core().downloadDataFromUrl(
        upload.text,
        [&](const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error) {
            EXPECT_EQ(error, std::nullopt);
            downloaded = data;
        },
        [&](int value) { progress.push_back(value); });
    std::optional<platform::Bytes> plain;
    core().downloadDataFromUrl(upload.text, [&](const std::optional<platform::Bytes>& data) { plain = data; });
    world.drain();
    EXPECT_EQ(downloaded, picture);
    EXPECT_EQ(progress, std::vector<int>{1});
    EXPECT_EQ(plain, picture);
}

TEST_F(MyTD_NetworkManagerTest, AnUploadTheStorageRefusesAnswersTheStoragesOwnError) {
    core();
    world.drain();
    Answer upload;
    // There is no signIn() in this test, so storage refuses the upload. The core is online by now,
    // which is why the error is the storage's own and not the generic one given while offline.
    core().uploadFileAndGetUrl(platform::bytesOf("x"), "media/nobody/a.jpg", recordUpload(upload));
    world.drain();
    EXPECT_EQ(upload.calls, 1);
    EXPECT_EQ(upload.text, std::nullopt);
    EXPECT_EQ(upload.error, platform::cloud::storageError(platform::cloud::StorageError::Unauthorized, ""));
}

}  // namespace
}  // namespace tandivo::test
