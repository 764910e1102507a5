/*
 * Exercises the storage service from both ends: a Device's StorageClient with its callbacks, and
 * the World's StorageServer called directly. A file goes in through put or storeFile, gets an
 * address carrying a token, and is read back through the UrlLoader, under whatever rules the test
 * has set. In the fixture's World, calls made on the client itself are answered during t.drain(),
 * so their callbacks fill optionals that are read afterwards. Some tests also inspect or damage
 * the storage folder, where objects holds the metadata and blobs the contents. The restart and
 * threaded tests build Worlds of their own.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/client.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/net/url_loader.h"
#include "platform/runtime/device.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/world.h"
#include "tests/platform/cloud/storage/storage_fixture.h"
#include "tests/support/error_code.h"
#include "tests/support/file_text.h"
#include "tests/support/killed_process.h"
#include "tests/support/pending_stop.h"
#include "tests/support/test_world.h"

using platform::Bytes;
using platform::Device;
using platform::OptionalError;
using platform::Result;
using platform::cloud::StorageClient;
using platform::cloud::StorageError;
using platform::cloud::StorageMetadata;
using platform::cloud::StorageServer;
using tandivo::test::Fetched;
using tandivo::test::pattern;
using tandivo::test::TestWorld;

namespace {

using StorageClientTest = tandivo::test::StorageTest;

using tandivo::test::code;

TEST_F(StorageClientTest, UploadThenDownloadThroughTheUrlLoaderGivesTheSameBytes) {
    const std::string uid = signUp("a");
    const std::string path = "users/" + uid + "/details/image/photo 1.jpg";
    Bytes bytes = pattern(200'000);
    bytes[0] = 0xFF, bytes[1] = 0xD8, bytes[2] = 0xFF;  // a picture's start, as its type says
    Device& a = t.device("a");
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::optional<Result<StorageMetadata>> stored;
    bool offMain = false;
    // Both callbacks capture this test's locals by reference, so the drain below has to run them
    // before the test goes on to read stored and progress.
    storage("a").put(path, bytes, "image/jpeg",
                     [&](int64_t sent, int64_t total) {
                         // Gathered with |= so that one call off the main queue is remembered,
                         // whatever queue the later calls come on.
                         offMain |= !a.isMainQueueCurrent();
                         EXPECT_FALSE(stored) << "progress comes before the completion";
                         progress.emplace_back(sent, total);
                     },
                     [&](const Result<StorageMetadata>& got) {
                         offMain |= !a.isMainQueueCurrent();
                         stored = got;
                     });
    EXPECT_FALSE(stored) << "never inside the call";
    t.drain();
    ASSERT_TRUE(stored && stored->ok()) << (stored && stored->error ? stored->error->text() : "no answer");
    EXPECT_EQ(stored->value->path, path);
    EXPECT_EQ(stored->value->name, "photo 1.jpg");
    EXPECT_EQ(stored->value->contentType, "image/jpeg");
    EXPECT_EQ(stored->value->size, 200'000);
    // An empty list must stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{200'000, 200'000}));
    // Strictly rising: the same count reported twice fails as much as a falling one. The loop
    // starts at 1 to compare each report with the one before it, so an upload reported just once,
    // at its full size, passes.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1].first, progress[i].first);
    EXPECT_FALSE(offMain);

    const auto url = address("a", path);
    ASSERT_TRUE(url.ok()) << url.error->text();
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the address starts with this prefix.
    EXPECT_EQ(url.value->rfind("https://storage.tandivo.local/", 0), 0u) << *url.value;
    const auto fetched = fetch("b", *url.value);
    EXPECT_EQ(fetched.status, 200) << "the address alone lets any Device read the file";
    EXPECT_EQ(fetched.body, bytes);
    EXPECT_EQ(fetched.contentType, "image/jpeg");

    // Replacing the file gives it a new address (caches holding the old one see the change); the old
    // address no longer reads it.
    ASSERT_TRUE(put("a", path, platform::bytesOf("second")).ok());
    const auto replaced = address("a", path);
    ASSERT_TRUE(replaced.ok());
    EXPECT_NE(replaced.value, url.value);
    EXPECT_EQ(fetch("b", *replaced.value).body, platform::bytesOf("second"));
    // 403 and not 404: the path still holds a file, but the token in the old address is no longer
    // the one that opens it. A deleted file answers 404 instead, as
    // DeleteRemovesTheFileAndItsAddress checks.
    EXPECT_EQ(fetch("b", *url.value).status, 403);
}

TEST_F(StorageClientTest, BadPathsAreRefusedAndNeverReachTheDisk) {
    signUp("a");
    // The list covers empty paths and segments, dot segments, control characters, broken UTF-8 and
    // length. \xC0\xAF is an overlong encoding of the slash, which a lenient decoder could turn
    // into a separator. The literal with \x01 is split because a hex escape takes all the hex
    // digits that follow: written in one piece, \x01b would be the single character 0x1B.
    const std::vector<std::string> paths = {
        "", "/a", "a/", "a//b", "..", "a/../b", "../outside", "./a", "a/./b", "a/\x01" "b", "a\x7f", "bad\xff" "utf8",
        "over\xC0\xAFlong", std::string(1025, 'p'),
    };
    for (const auto& path : paths) {
        const auto answer = put("a", path, platform::bytesOf("x"));
        ASSERT_FALSE(answer.ok()) << path;
        EXPECT_EQ(answer.error->domain, platform::cloud::kStorageErrorDomain);
        EXPECT_EQ(answer.error->code, code(StorageError::InvalidArgument)) << path;
    }
    // The limit is inclusive and counted in bytes: 1024 are accepted, while the 1025 in the list
    // above are refused.
    EXPECT_TRUE(put("a", std::string(1024, 'p'), platform::bytesOf("x")).ok());
    // Where "../outside" would land if it were joined to a folder unchecked: from storage it leads
    // to outside in the data folder, and from storage/blobs or storage/objects to storage/outside.
    EXPECT_FALSE(std::filesystem::exists(t.folder() / "outside"));
    EXPECT_FALSE(std::filesystem::exists(t.folder() / "storage" / "outside"));
}

TEST_F(StorageClientTest, AddressesWithAWrongTokenOrPathAreRefused) {
    signUp("a");
    ASSERT_TRUE(put("a", "docs/a.pdf", platform::bytesOf("%PDF")).ok());
    const auto url = address("a", "docs/a.pdf");
    ASSERT_TRUE(url.ok());
    auto parsed = platform::cloud::StorageAddress::parse(*url.value);
    ASSERT_TRUE(parsed && parsed->token);
    // Builds an address from its parts, so that a case can change one of them and keep the others
    // valid. A token of nullopt leaves the address without one, which is a different case from an
    // empty token.
    const auto with = [&](std::string path, std::optional<std::string> token, std::string bucket = "tandivo") {
        return platform::cloud::StorageAddress{std::move(bucket), std::move(path), std::move(token)}.text();
    };
    std::string wrongToken = *parsed->token;
    // Changes the first character to one it surely was not: a token starting with 'a' now starts
    // with 'b', and any other starts with 'a'. The length stays the same, so the refusal can't
    // come from a token of the wrong size.
    wrongToken[0] = wrongToken[0] == 'a' ? 'b' : 'a';
    const std::string base = "https://storage.tandivo.local/v0/b/tandivo/o/";
    struct Case {
        std::string url;
        int status;
    };
    // The statuses tell three failures apart: 400 for a path that is malformed once decoded, 404
    // for a file or bucket that does not exist, and 403 for a file that exists but is not opened
    // by the token. In the traversal case %2F decodes to a slash, giving
    // docs/../../auth/accounts.json, which is refused for its form although the token is a real
    // one. %ZZ is no valid escape, and %00 decodes to a zero byte.
    const std::vector<Case> cases = {
        {*url.value, 200},
        {base + "docs/a.pdf?alt=media&token=" + *parsed->token, 200},  // plain separators name the same file
        {with("docs/a.pdf", wrongToken), 403},
        {with("docs/a.pdf", ""), 403},
        {with("docs/a.pdf", std::nullopt), 403},  // no token, and no rule lets signed-out readers in
        {with("docs/missing.pdf", *parsed->token), 404},
        {with("docs/a.pdf", *parsed->token, "elsewhere"), 404},
        {base + "docs%2F..%2F..%2Fauth%2Faccounts.json?alt=media&token=" + *parsed->token, 400},
        {base + "..%2Fauth%2Faccounts.json", 400},
        {base + "docs%2Fa.pdf%ZZ?alt=media", 400},
        {base + "docs%2F%00a.pdf?alt=media", 400},
    };
    for (const auto& c : cases) EXPECT_EQ(fetch("b", c.url).status, c.status) << c.url;
}

TEST_F(StorageClientTest, RulesDecideWhoWritesWhereAndWhatIsPublic) {
    const std::string uid = signUp("a");
    const std::string other = signUp("b");
    // $uid and $id stand for whatever segment the path has there, so auth.uid == $uid lets a
    // member write only below the folder named by their own id. Reading differs between the two
    // branches: users asks for a signed-in reader, profiles for nobody in particular.
    setRules(R"({"rules": {
        "users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid"}},
        "profiles": {"$id": {".read": true, ".write": "auth.uid == $id"}}}})");

    EXPECT_TRUE(put("a", "users/" + uid + "/image/x.jpg", platform::bytesOf("mine")).ok());
    const auto refused = put("a", "users/" + other + "/image/x.jpg", platform::bytesOf("theirs"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->code, code(StorageError::Unauthorized));
    // Asked by b, who may read under users, so the answer is about the file and not about
    // permission: ObjectNotFound shows that the refused upload left nothing behind.
    EXPECT_EQ(address("b", "users/" + other + "/image/x.jpg").error->code, code(StorageError::ObjectNotFound))
        << "nothing was stored";
    EXPECT_TRUE(address("b", "users/" + uid + "/image/x.jpg").ok()) << "signed-in users may read";

    // A file under a publicly readable path is served without a token, one under a private path is not.
    ASSERT_TRUE(put("a", "profiles/" + uid + "/photo.jpg", platform::bytesOf("face")).ok());
    const std::string base = "https://storage.tandivo.local/v0/b/tandivo/o/";
    EXPECT_EQ(fetch("c", base + "profiles%2F" + uid + "%2Fphoto.jpg?alt=media").body, platform::bytesOf("face"));
    // The same kind of address without a token, but here the read rule wants auth != null and the
    // fetch brings no user, so it is refused though the file exists.
    EXPECT_EQ(fetch("c", base + "users%2F" + uid + "%2Fimage%2Fx.jpg?alt=media").status, 403);

    // Signed out, the rules see no user.
    ASSERT_FALSE(t.device("a").shared<platform::cloud::AuthClient>().signOut());
    EXPECT_EQ(put("a", "users/" + uid + "/image/y.jpg", platform::bytesOf("x")).error->code,
              code(StorageError::Unauthorized));
}

TEST_F(StorageClientTest, AnUploadRecordsItsUploaderAndTheRulesSeeTheFileThereAndTheOneAWriteLeaves) {
    const std::string ada = signUp("a");
    signUp("b");
    // In a write rule, data is the file as it stands before the write and newData what the write
    // would leave. The first condition lets a member touch a path that is free or holds their own
    // upload. The second asks for text/plain but passes when newData does not exist, since
    // otherwise no delete could satisfy it.
    setRules(R"js({"rules": {"files": {".read": "auth != null", "$name": {
        ".write": "auth != null && (!data.exists() || data.child('uploader').val() == auth.uid) && (!newData.exists() || newData.child('contentType').val() == 'text/plain')"}}}})js");
    ASSERT_TRUE(put("a", "files/x", platform::bytesOf("ada's"), "text/plain").ok());
    std::optional<Result<StorageMetadata>> metadata;
    storage("b").metadata("files/x", [&](const Result<StorageMetadata>& got) { metadata = got; });
    t.drain();
    ASSERT_TRUE(metadata && metadata->ok());
    EXPECT_EQ(metadata->value->uploader, ada);
    // storeFile takes no identity token and succeeds although the rule asks for a signed-in user.
    // The file it leaves has no member as its uploader, so the rule later keeps a from replacing
    // it.
    ASSERT_TRUE(t.world().shared<StorageServer>().storeFile("files/w", platform::bytesOf("the World's"), "text/plain").ok());

    // Two optionals are nested here: the outer one says whether an answer came, the inner one
    // holds the error, if any. A successful delete therefore returns nullopt, while a callback
    // that never ran gives the "test" error, so !remove(...) is true only for a delete that was
    // confirmed.
    const auto remove = [&](const std::string& device, const std::string& path) {
        std::optional<OptionalError> answer;
        storage(device).remove(path, [&](const OptionalError& error) { answer = error; });
        t.drain();
        return answer.value_or(platform::Error{"test", -1, "no answer"});
    };
    struct Case {
        const char* what;
        std::function<bool()> allowed;
        bool expected;
    };
    // The cases run in this order and build on each other, which is why they are functions and not
    // results computed in advance. files/x has to survive the refused attempts of b and the
    // refused image/png, so that its uploader still has something to delete in the last case.
    const Case cases[] = {
        {"another member replaces the file", [&] { return put("b", "files/x", platform::bytesOf("b's"), "text/plain").ok(); }, false},
        {"another member deletes it", [&] { return !remove("b", "files/x"); }, false},
        {"another member stores a new file", [&] { return put("b", "files/y", platform::bytesOf("b's"), "text/plain").ok(); }, true},
        {"its uploader replaces it", [&] { return put("a", "files/x", platform::bytesOf("ada's again"), "text/plain").ok(); }, true},
        {"a write leaving another type", [&] { return put("a", "files/x", platform::bytesOf("ada's"), "image/png").ok(); }, false},
        {"a member replaces the World's file", [&] { return put("a", "files/w", platform::bytesOf("mine"), "text/plain").ok(); }, false},
        {"its uploader deletes it", [&] { return !remove("a", "files/x"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.allowed(), c.expected);
    }
    // The state left by the cases: the new file of b is intact, and files/x is gone after the one
    // delete that was allowed.
    EXPECT_EQ(fetch("b", *address("b", "files/y").value).body, platform::bytesOf("b's"));
    EXPECT_EQ(address("b", "files/x").error->code, code(StorageError::ObjectNotFound));
}

TEST_F(StorageClientTest, RuleFilesEachOwnTheirFoldersAndMayAdmitByTheVerifiedAddress) {
    const std::string uid = signUp("a");  // a@example.com
    signUp("b");
    auto& server = t.world().shared<StorageServer>();
    const platform::cloud::RuleFile users{"storage.rules.json", nlohmann::json::parse(R"({"rules": {
        "users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid"}}}})")};
    const platform::cloud::RuleFile press{"press.rules.json", nlohmann::json::parse(R"({"rules": {
        "press": {".read": true, ".write": "auth.token.email == 'a@example.com'"}}})")};
    // setRules returns an error or nothing, so false means that both files were accepted. They can
    // stand side by side because each claims a different top folder, users and press.
    ASSERT_FALSE(server.setRules(std::vector{users, press}));
    EXPECT_TRUE(put("a", "users/" + uid + "/x.jpg", platform::bytesOf("mine")).ok());
    // The account's address already equals the one in the rule, yet the write is refused. The rule
    // sees auth.token.email only once proveAddress has run, after which the same upload passes.
    EXPECT_EQ(put("a", "press/kit.pdf", platform::bytesOf("kit")).error->code, code(StorageError::Unauthorized))
        << "an address nobody proved yet";
    proveAddress("a");
    EXPECT_TRUE(put("a", "press/kit.pdf", platform::bytesOf("kit")).ok());
    EXPECT_EQ(put("b", "press/kit.pdf", platform::bytesOf("forged")).error->code, code(StorageError::Unauthorized));
    EXPECT_EQ(put("a", "elsewhere/x", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized))
        << "no file owns it";

    const platform::cloud::RuleFile clash{"open.rules.json", nlohmann::json::parse(R"({"rules": {"press": {".write": true}}})")};
    // The set is taken as a whole or not at all. Had the clashing file been applied, its ".write":
    // true would let b in, so the refused upload of b below proves that the earlier rules are
    // still in force.
    const auto refused = server.setRules(std::vector{users, press, clash});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, code(StorageError::InvalidArgument));
    EXPECT_NE(refused->description.find("\"press\" is already claimed by press.rules.json"), std::string::npos) << refused->description;
    EXPECT_EQ(put("b", "press/kit.pdf", platform::bytesOf("forged")).error->code, code(StorageError::Unauthorized))
        << "the old rules stay";
}

TEST_F(StorageClientTest, WithoutRulesOnlySignedInUsersGetIn) {
    EXPECT_EQ(put("a", "anything", platform::bytesOf("x")).error->code, code(StorageError::Unauthorized));
    signUp("a");
    EXPECT_TRUE(put("a", "anything", platform::bytesOf("x")).ok());

    // The service trusts the identity token, never a user id the Device claims.
    t.device("c").credentials().set(platform::CredentialsValue{"someone", "forged.token"});
    EXPECT_EQ(put("c", "anything", platform::bytesOf("y")).error->code, code(StorageError::Unauthorized));
}

// A Device restarted offline is signed in from its saved session but holds no identity token until the
// service renews it: requests made once the network is back wait for the renewal instead of going as nobody.
TEST_F(StorageClientTest, RequestsOfASessionRestoredOfflineWaitForTheRenewedToken) {
    signUp("a");
    ASSERT_TRUE(put("a", "kept.txt", platform::bytesOf("kept")).ok());
    // Dropping the Device and asking for the same name again plays a restart: the new one finds
    // the session saved by the first.
    t.dropDevice("a");
    platform::Device& restarted = t.device("a");
    // The network has to go before the AuthClient is first asked for, so that the session is
    // restored with no way to renew it. The two asserts confirm the state the test depends on: a
    // current user, but an empty identity token.
    t.world().setReachable(restarted, false);
    ASSERT_TRUE(restarted.shared<platform::cloud::AuthClient>().currentUser());
    ASSERT_TRUE(restarted.credentials().get().idToken.empty());
    t.world().setReachable(restarted, true);

    std::optional<Result<StorageMetadata>> uploaded;
    std::optional<Result<std::string>> found;
    // Both requests are made with no drain since the network came back. Sent at once without a
    // token, they would be refused as Unauthorized, because without rules only signed-in users get
    // in.
    storage("a").put("new.txt", platform::bytesOf("new"), std::nullopt, nullptr, [&](const auto& got) { uploaded = got; });
    storage("a").downloadAddress("kept.txt", [&](const auto& got) { found = got; });
    t.drain();
    ASSERT_TRUE(uploaded && found);
    EXPECT_TRUE(uploaded->ok()) << uploaded->error->text();
    EXPECT_TRUE(found->ok()) << found->error->text();
}

TEST_F(StorageClientTest, ACancelledUploadStoresNothing) {
    signUp("a");
    std::optional<Result<StorageMetadata>> answer;
    auto task = storage("a").put("big.bin", pattern(300'000), std::nullopt, nullptr, [&](const auto& got) { answer = got; });
    // Cancelled right after the call and before the drain. The completion still comes, once the
    // World runs, with Cancelled as its error, so a caller waiting for an answer is not left
    // hanging.
    task.cancel();
    t.drain();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error->code, code(StorageError::Cancelled));
    EXPECT_EQ(address("a", "big.bin").error->code, code(StorageError::ObjectNotFound));
    EXPECT_TRUE(std::filesystem::is_empty(t.folder() / "storage" / "blobs")) << "no partial file left behind";
}

// A file gone is no damage: looked for again, it is not found, and nothing is said of its metadata.
TEST_F(StorageClientTest, DeleteRemovesTheFileAndItsAddress) {
    // Captures the log from the start, so that the last check covers the upload, both deletes and
    // the metadata lookup.
    platform::LogCapture log;
    signUp("a");
    ASSERT_TRUE(put("a", "tmp/file.txt", platform::bytesOf("bye")).ok());
    const auto url = address("a", "tmp/file.txt");
    ASSERT_TRUE(url.ok());
    const auto remove = [&] {
        std::optional<OptionalError> answer;
        storage("a").remove("tmp/file.txt", [&](const OptionalError& error) { answer = error; });
        t.drain();
        return answer.value_or(platform::Error{"test", -1, "no answer"});
    };
    EXPECT_EQ(remove(), std::nullopt);
    EXPECT_EQ(fetch("a", *url.value).status, 404);
    // Deleting is not silently repeatable: the second delete finds nothing and says so with
    // ObjectNotFound.
    EXPECT_EQ(remove()->code, code(StorageError::ObjectNotFound));

    std::optional<Result<StorageMetadata>> metadata;
    storage("a").metadata("tmp/file.txt", [&](const Result<StorageMetadata>& got) { metadata = got; });
    t.drain();
    EXPECT_EQ(metadata->error->code, code(StorageError::ObjectNotFound));
    EXPECT_FALSE(log.contains("is damaged"));
}

// The contents an upload replaces, or a delete leaves, are removed from the disk with their metadata.
TEST_F(StorageClientTest, ReplacedOrDeletedContentsLeaveNothingOnTheDisk) {
    signUp("a");
    // Counts the entries in the blobs folder, one for each stored content. Two uploads to one path
    // must therefore leave 1, and the delete 0.
    const auto blobs = [&] {
        const std::filesystem::directory_iterator entries(t.folder() / "storage" / "blobs");
        return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
    };
    ASSERT_TRUE(put("a", "tmp/file.txt", platform::bytesOf("first")).ok());
    ASSERT_TRUE(put("a", "tmp/file.txt", platform::bytesOf("second")).ok());
    EXPECT_EQ(blobs(), 1);
    std::optional<OptionalError> removed;
    storage("a").remove("tmp/file.txt", [&](const OptionalError& error) { removed = error; });
    t.drain();
    ASSERT_TRUE(removed && !*removed) << "deleted";
    EXPECT_EQ(blobs(), 0);
}

TEST_F(StorageClientTest, AnUnreachableDeviceFailsAtOnceWithUnavailable) {
    signUp("a");
    t.world().setReachable(t.device("a"), false);
    const auto answer = put("a", "x.txt", platform::bytesOf("x"));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error->code, code(StorageError::Unavailable));
    t.world().setReachable(t.device("a"), true);
    // Nothing was kept to be sent later: with the network back, the failed upload has still not
    // reached the service.
    EXPECT_EQ(address("a", "x.txt").error->code, code(StorageError::ObjectNotFound));
}

// A stored file's metadata damaged on the disk is kept aside with one log line, never read as missing and
// replaced unseen by the next upload to its path: the path holds no file until then. Metadata that reads but
// names another path, or a blob that is not one of ours, is damage too: the next upload would discard that
// blob, a file outside the storage folder among them.
TEST_F(StorageClientTest, DamagedMetadataIsSetAsideAndThePathHoldsNoFile) {
    auto& server = t.world().shared<StorageServer>();
    ASSERT_TRUE(server.storeFile("docs/a.pdf", platform::bytesOf("first"), "application/pdf").ok());
    const auto objects = t.folder() / "storage" / "objects";
    std::filesystem::path metadata;
    // One file has been stored so far, so the folder holds a single entry and the loop ends with
    // its metadata.
    for (const auto& entry : std::filesystem::directory_iterator(objects)) metadata = entry.path();
    const auto outside = t.folder() / "outside.txt";
    std::ofstream(outside) << "not the storage's";
    // Gives the metadata with one member replaced, so it still parses and the damage lies in its
    // meaning alone. Both calls read the file while the list of the loop is being built, before
    // the first damage is written over it.
    const auto changed = [&](const char* member, const char* value) {
        auto document = nlohmann::json::parse(tandivo::test::fileText(metadata));
        document[member] = value;
        return document.dump();
    };
    // Four kinds of damage: JSON cut off midway, JSON that is no object, a path naming another
    // file, and a blob leading out of its folder. From storage/blobs, "../../outside.txt" is the
    // outside.txt written above, which an upload discarding the old blob would delete.
    for (const std::string& damage : {std::string("{\"path\": \"docs/a.p"), std::string("[1, 2, 3]"), changed("path", "docs/b.pdf"),
                                     changed("blob", "../../outside.txt")}) {
        SCOPED_TRACE(damage);
        std::ofstream(metadata, std::ios::trunc) << damage;
        platform::LogCapture log;
        // This lookup is what discovers the damage and sets the file aside, so it has to come
        // before the checks on the copy and the log.
        EXPECT_EQ(server.fileAddress("docs/a.pdf").error->code, code(StorageError::ObjectNotFound));
        const auto aside = metadata.string() + ".damaged-1";
        EXPECT_EQ(tandivo::test::fileText(aside), damage);
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(metadata.filename().string() + ".damaged-1") != std::string::npos; }),
                  1);

        ASSERT_TRUE(server.storeFile("docs/a.pdf", platform::bytesOf("again"), "application/pdf").ok());
        EXPECT_TRUE(server.fileAddress("docs/a.pdf").ok());
        EXPECT_EQ(tandivo::test::fileText(aside), damage) << "the next upload leaves it as it was";
        EXPECT_EQ(tandivo::test::fileText(outside), "not the storage's");
        // Removed so that the next round starts without a copy and its damage gets the name ending
        // in .damaged-1 again.
        std::filesystem::remove(aside);
    }
}

TEST_F(StorageClientTest, MetadataLeftUnreadIsNeverTakenForNoFile) {
    signUp("a");
    signUp("b");
    setRules(R"js({"rules": {"files": {".read": true, "$name": {
        ".write": "auth != null && (!data.exists() || data.child('uploader').val() == auth.uid)"}}}})js");
    ASSERT_TRUE(put("a", "files/x", platform::bytesOf("ada's"), "text/plain").ok());
    auto& server = t.world().shared<StorageServer>();
    // Taken while the metadata can still be read, as no address can be had during the stop.
    const std::string url = *server.fileAddress("files/x").value;
    platform::endKeptReadsOnStop();
    {
        // Each read of the file's metadata is left after its first piece.
        tandivo::test::PendingStop stop;
        // Unknown, and 503 over the net, mean that the service could not tell. ObjectNotFound or
        // 404 would claim that the path is free, and a caller could act on that.
        const auto address = server.fileAddress("files/x");
        ASSERT_FALSE(address.ok());
        EXPECT_EQ(address.error->code, code(StorageError::Unknown));
        EXPECT_EQ(fetch("b", url).status, 503);
        // The dangerous case: the rule lets anyone signed in write where no file exists. If unread
        // metadata counted as no file, b would replace a file that belongs to a.
        const auto over = put("b", "files/x", platform::bytesOf("bruno's"), "text/plain");
        ASSERT_FALSE(over.ok()) << "a write judged as over no file";
        const auto removed = server.deleteFile("files/x");
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->code, code(StorageError::Unknown));
    }
    // With the stop over, the metadata reads again. The contents are untouched by the upload and
    // the delete tried meanwhile, and b is now refused by the rule itself.
    EXPECT_EQ(fetch("b", url).body, platform::bytesOf("ada's"));
    EXPECT_EQ(put("b", "files/x", platform::bytesOf("bruno's"), "text/plain").error->code, code(StorageError::Unauthorized));
}

// A World on data, as each start of the executable makes it.
std::shared_ptr<platform::World> worldOn(const std::filesystem::path& data) {
    platform::WorldOptions options = tandivo::test::TestWorld::seededOptions(data);
    // PBKDF2 repeats its hash this many times for each password, so a count of two keeps signing
    // up and in quick.
    options.settings = {{"auth.pbkdf2Iterations", "2"}};
    return platform::World::create(options);
}

TEST(StorageServerRestart, StoredFilesAndTheirAddressesSurviveARestartOfTheWorld) {
    tandivo::test::TempFolder folder;
    const auto makeWorld = [&] { return worldOn(folder.path()); };
    std::string url;
    {
        // Lives in a block of its own, so that this World is gone before the second one opens the
        // same folder. Only the address, a plain string, is carried over.
        auto world = makeWorld();
        const auto session = world->shared<platform::cloud::AuthServer>().signUp("ada@example.com", "secret1");
        ASSERT_TRUE(session.ok());
        auto& server = world->shared<StorageServer>();
        ASSERT_TRUE(server.put("keep/me.txt", platform::bytesOf("kept"), "text/plain", session.value->idToken, nullptr, nullptr).ok());
        url = *server.downloadAddress("keep/me.txt", session.value->idToken).value;
    }
    auto world = makeWorld();
    world->shared<StorageServer>();
    const auto device = world->makeDevice("phone");
    std::optional<platform::net::UrlResult> result;
    device->shared<platform::net::UrlLoader>().fetch(platform::net::UrlRequest{url}, [&](const platform::net::UrlResult& got) { result = got; });
    world->drain();
    ASSERT_TRUE(result && result->ok()) << (result && result->error ? result->error->text() : "no answer");
    EXPECT_EQ(result->body, platform::bytesOf("kept"));
    // Signing in, not up: the account has to survive the restart too, and its id must equal the
    // uploader recorded before it.
    const auto session = world->shared<platform::cloud::AuthServer>().signIn("ada@example.com", "secret1");
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(world->shared<StorageServer>().metadata("keep/me.txt", session.value->idToken).value->uploader, session.value->user.uid)
        << "the uploader is kept with the file";
}

}  // namespace

namespace {

// The three services on real threads: every lock is taken in the documented order (a violation fails the
// test through the failure handler) and every answer arrives.
// An upload over a stored file whose metadata cannot be written (the disk is full) is refused, and the file
// stored before it stays whole: its metadata and the contents it names.
TEST(StorageServerRestart, AnUploadWhoseMetadataCannotBeWrittenLeavesTheFileBeforeIt) {
    tandivo::test::TempFolder folder;
    const auto makeWorld = [&] { return worldOn(folder.path()); };
    // The function returns true only if the second upload is refused. A failed sign-up, first
    // upload or size limit returns false, so a broken setup can't pass for the refusal being
    // tested. The first upload must come before the limit, since its metadata would not fit
    // either.
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        auto world = makeWorld();
        const auto session = world->shared<platform::cloud::AuthServer>().signUp("ada@example.com", "secret1");
        auto& server = world->shared<StorageServer>();
        if (!session.ok() || !server.put("keep/me.txt", platform::bytesOf("kept"), "text/plain", session.value->idToken, nullptr, nullptr).ok()) {
            return false;
        }
        // The new contents fit on the disk; their metadata, some hundred bytes, does not.
        if (!tandivo::test::limitFileSizes(32)) return false;
        return !server.put("keep/me.txt", platform::bytesOf("newer"), "text/plain", session.value->idToken, nullptr, nullptr).ok();
    })) << "the upload whose metadata was not written is refused";
    auto world = makeWorld();
    const auto session = world->shared<platform::cloud::AuthServer>().signIn("ada@example.com", "secret1");
    ASSERT_TRUE(session.ok());
    auto& server = world->shared<StorageServer>();
    const auto url = server.downloadAddress("keep/me.txt", session.value->idToken);
    ASSERT_TRUE(url.ok());
    const auto device = world->makeDevice("phone");
    std::optional<platform::net::UrlResult> result;
    device->shared<platform::net::UrlLoader>().fetch(platform::net::UrlRequest{*url.value}, [&](const platform::net::UrlResult& got) { result = got; });
    world->drain();
    ASSERT_TRUE(result && result->ok()) << (result && result->error ? result->error->text() : "no answer");
    EXPECT_EQ(result->body, platform::bytesOf("kept"));
    // "kept" has 4 bytes and "newer" has 5, so the size shows which upload the metadata describes.
    EXPECT_EQ(server.metadata("keep/me.txt", session.value->idToken).value->size, 4);
}

TEST(CloudServicesThreaded, SignUpUploadDownloadAndPushOnRealThreads) {
    tandivo::test::TempFolder folder;
    // Set before the World exists and taken back after the inner block has destroyed it, so
    // failures reported while it shuts down still count against this test.
    platform::setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    {
        platform::WorldOptions options;
        options.dataFolder = folder.path();
        options.mode = platform::WorldOptions::Mode::Threaded;
        options.settings = {{"auth.pbkdf2Iterations", "2"}};
        auto world = platform::World::create(options);
        auto phone = world->makeDevice("phone");
        auto& auth = phone->shared<platform::cloud::AuthClient>();
        auto& storage = phone->shared<StorageClient>();
        auto& push = phone->shared<platform::cloud::PushClient>();

        // Counts finished steps across threads: the subscription and the download bring it to 2 in
        // either order, the pushed message to 3. An ASSERT that fails inside a callback leaves
        // only that callback, so its step is then missing and the count never gets there.
        std::atomic<int> steps{0};
        std::mutex mutex;
        Bytes downloaded;
        auto received = push.observeMessages([&](const platform::cloud::PushMessage&) { ++steps; });
        auth.signUp("ada@example.com", "secret1", [&](const auto& user) {
            ASSERT_TRUE(user.ok());
            push.subscribe("news_ALL", [&](const OptionalError& error) {
                EXPECT_FALSE(error);
                ++steps;
            });
            // uid is copied into the callback because user is a reference that need not outlive
            // the sign-up's own callback, while the upload finishes later.
            storage.put("users/" + user.value->uid + "/a.bin", pattern(150'000), std::nullopt, nullptr, [&, uid = user.value->uid](const auto& stored) {
                ASSERT_TRUE(stored.ok());
                storage.downloadAddress("users/" + uid + "/a.bin", [&](const Result<std::string>& url) {
                    ASSERT_TRUE(url.ok());
                    phone->shared<platform::net::UrlLoader>().fetch(platform::net::UrlRequest{*url.value}, [&](const platform::net::UrlResult& result) {
                        // The lock guards downloaded, which the test's thread reads. The step is
                        // counted after the bytes are stored, so a count of 2 means they are
                        // complete.
                        std::lock_guard lock(mutex);
                        downloaded = result.body;
                        ++steps;
                    });
                });
            });
        });
        // The message may be sent only after the subscription is confirmed, or it could go out to
        // a topic that the phone has not joined yet.
        ASSERT_TRUE(world->waitFor([&] { return steps.load() == 2; }));
        ASSERT_TRUE(world->shared<platform::cloud::PushServer>().sendToTopic("news_ALL", platform::cloud::PushMessage{}).ok());
        ASSERT_TRUE(world->waitFor([&] { return steps.load() == 3; }));
        std::lock_guard lock(mutex);
        EXPECT_EQ(downloaded, pattern(150'000));
        received.reset();
        world->drain();
    }
    platform::setFailureHandler(nullptr);
}

}  // namespace
