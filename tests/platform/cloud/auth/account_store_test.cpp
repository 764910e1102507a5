#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/detail/account_store.h"
#include "platform/cloud/auth/server.h"
#include "platform/runtime/world.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/log.h"
#include "tests/support/changed_behind.h"
#include "tests/support/file_text.h"
#include "tests/support/killed_process.h"
#include "tests/support/test_world.h"
#include "tests/support/torn_addition.h"

namespace platform::cloud {
namespace {

// The account file as an older version kept it (one document on one line, no record checked), whole, cut
// short by the disk, or of another shape, and as a list holding a record of another shape. What reads whole
// is kept (of a document cut short, every account and session it still holds whole, never an account cut in
// two; of one of another shape, nothing), the file is kept aside as it was with one log line saying so, and
// the store is written anew with what it kept.
TEST(AuthAccountStoreFile, WhatReadsWholeIsKeptAndTheFileKeptAsideAsItWas) {
    const auto account = [](const std::string& uid) {
        return nlohmann::json{{"uid", uid}, {"email", uid + "@example.com"}, {"salt", "c2FsdA=="}, {"hash", "aGFzaA=="},
                              {"iterations", 1000}, {"createdAtMs", 5}};
    };
    const auto older = [](const nlohmann::json& accounts, const nlohmann::json& sessions) {
        nlohmann::json document = {{"accounts", accounts}};
        if (!sessions.is_null()) document["sessions"] = sessions;
        return document.dump();
    };
    auto withoutHash = account("u1");
    withoutHash.erase("hash");
    const std::string whole = older({account("u1"), account("u2")}, {{"s1", "u1"}, {"s2", "u2"}});
    struct Case {
        const char* what;
        std::string text;
        size_t accounts;
        const char* told;  // nothing when the file is whole
    };
    const Case cases[] = {
        {"older, whole", whole, 2, nullptr},
        {"older, cut inside its second account", whole.substr(0, whole.find("u2@example")), 1,
         "(1 whole accounts and 0 sessions kept of a file cut short)"},
        {"older, cut inside its last session", whole.substr(0, whole.size() - 7), 2,
         "(2 whole accounts and 1 sessions kept of a file cut short)"},
        {"older, without its sessions", older(nlohmann::json::array({account("u1")}), nullptr), 0, "(not an account file)"},
        {"older, its accounts no list", older({{"u1", account("u1")}}, nlohmann::json::object()), 0, "(not an account file)"},
        {"older, an account without its hash", older(nlohmann::json::array({withoutHash}), nlohmann::json::object()), 0, "(not an account file)"},
        {"older, its sessions no object", older(nlohmann::json::array({account("u1")}), nlohmann::json::array({"s1", "u1"})), 0, "(not an account file)"},
        {"older, a session whose owner is no text", older(nlohmann::json::array({account("u1")}), nlohmann::json::object({{"s1", 5}})), 0, "(not an account file)"},
        {"a list holding a session whose owner is no text",
         platform::checkedListText(nlohmann::json::object(), "records", 2,
                                   [&](size_t i) { return i == 0 ? account("u1") : nlohmann::json{{"session", "s1"}, {"uid", 5}}; }),
         1, "(1 whole accounts and 0 sessions kept, 1 lines torn or unreadable)"},
        {"a list holding a session that is no text",
         platform::checkedListText(nlohmann::json::object(), "records", 2,
                                   [&](size_t i) { return i == 0 ? account("u1") : nlohmann::json{{"session", 5}, {"uid", "u1"}}; }),
         1, "(1 whole accounts and 0 sessions kept, 1 lines torn or unreadable)"},
        {"a list holding a session without its owner",
         platform::checkedListText(nlohmann::json::object(), "records", 2,
                                   [&](size_t i) { return i == 0 ? account("u1") : nlohmann::json{{"session", "s1"}}; }),
         1, "(1 whole accounts and 0 sessions kept, 1 lines torn or unreadable)"},
        {"a list holding a session's end that is no text",
         platform::checkedListText(nlohmann::json::object(), "records", 2,
                                   [&](size_t i) { return i == 0 ? account("u1") : nlohmann::json{{"endedSession", 5}}; }),
         1, "(1 whole accounts and 0 sessions kept, 1 lines torn or unreadable)"},
        {"older, a list cut short", "[" + account("u1").dump() + ",", 0, "(not an account file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tandivo::test::TempFolder folder;
        const auto file = folder.path() / "accounts.json";
        std::ofstream(file, std::ios::binary) << c.text;
        LogCapture log;
        {
            AuthAccountStore store(file);
            EXPECT_EQ(store.all().size(), c.accounts);
            if (c.accounts > 0) {
                EXPECT_EQ(store.byUid("u1").value_or(AuthAccount{}).email, "u1@example.com");
            }
        }
        EXPECT_EQ(AuthAccountStore(file).all().size(), c.accounts) << "written anew with what it kept";
        if (!c.told) {
            EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-1"));
            continue;
        }
        EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), c.text);
        EXPECT_TRUE(log.contains(c.told));
    }
}

// An account or session whose write fails is refused, and neither answered by the store nor kept on disk:
// told it was made, its member would lose it at the next start.
TEST(AuthAccountStoreFile, ARecordWhoseWriteFailsIsRefusedAndNotKept) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    const AuthAccount account{"u1", "u1@example.com", "c2FsdA==", "aGFzaA==", 1000, 5};
    EXPECT_TRUE(tandivo::test::runThenKill([&] {
        if (!tandivo::test::limitFileSizes(1)) return false;
        AuthAccountStore store(file);
        return store.put(account).has_value() && !store.byUid("u1") && store.addSession("token", "u1").has_value() &&
               !store.sessionOwner("token");
    }));
    EXPECT_FALSE(std::filesystem::exists(file));
}


AuthAccount accountNamed(const std::string& uid) { return {uid, uid + "@example.com", "c2FsdA==", "aGFzaA==", 1000, 5}; }

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A store's changes, each one's refresh token ("t1") by its number: made one after the other, each is added at
// the file's end (what the file held before its last line stays as it was), the file stays one JSON document,
// and the store opened again on it holds what the changes left: the last version of an account, found by its
// e-mail in any case, and only the sessions not ended.
TEST(AuthAccountStoreFile, ChangesAreAddedAtTheEndAndReadBackInTheirOrder) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    AuthAccount verified = accountNamed("u1");
    verified.emailVerified = true;
    verified.tokenGeneration = 1;
    {
        AuthAccountStore store(file);
        const std::function<OptionalError()> changes[] = {
            [&] { return store.put(accountNamed("u1")); },
            [&] { return store.put(accountNamed("u2")); },
            [&] { return store.addSession("t1", "u1"); },
            [&] { return store.addSession("t2", "u1"); },
            [&] { return store.addSession("t3", "u2"); },
            [&] { return store.put(verified); },
            [&] { return store.removeSession("t2"); },
            [&] { return store.addSession("t4", "u2"); },
            [&] { return store.removeSessionsOf("u2"); },
            [&] { return store.addSession("t5", "u2"); },
            [&] { return store.put(AuthAccount{"u3", "", "", "", 0, 5}); },
        };
        std::string before;
        for (const auto& change : changes) {
            EXPECT_FALSE(change());
            const std::string after = tandivo::test::fileText(file);
            if (!before.empty()) {
                EXPECT_EQ(after.substr(0, before.size() - 3), before.substr(0, before.size() - 3)) << after;
            }
            EXPECT_FALSE(nlohmann::json::parse(after, nullptr, false).is_discarded()) << after;
            before = after;
        }
    }
    LogCapture log;
    const AuthAccountStore store(file);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_EQ(store.all().size(), 3u);
    EXPECT_TRUE(store.byUid("u1").value_or(AuthAccount{}).emailVerified);
    EXPECT_TRUE(store.byEmail("u1@example.com").value_or(AuthAccount{}).emailVerified) << "its last version";
    EXPECT_FALSE(store.byEmail("")) << "an account made by a custom token has no address";
    EXPECT_EQ(store.byUid("u1").value_or(AuthAccount{}).tokenGeneration, 1);
    EXPECT_EQ(store.byEmail("U2@Example.COM").value_or(AuthAccount{}).uid, "u2");
    EXPECT_FALSE(store.byEmail("u3@example.com"));
    EXPECT_EQ(store.sessionOwner("t1").value_or(""), "u1");
    EXPECT_FALSE(store.sessionOwner("t2")) << "signed out";
    EXPECT_FALSE(store.sessionOwner("t3")) << "ended with every session of u2";
    EXPECT_FALSE(store.sessionOwner("t4")) << "ended with every session of u2";
    EXPECT_EQ(store.sessionOwner("t5").value_or(""), "u2") << "opened after the others ended";
    // Opened again, the store adds at the end of the file it read.
    const std::string read = tandivo::test::fileText(file);
    AuthAccountStore again(file);
    EXPECT_FALSE(again.put(accountNamed("u4")));
    EXPECT_EQ(tandivo::test::fileText(file).substr(0, read.size() - 3), read.substr(0, read.size() - 3));
}

// An account added to a file holding one account and its session, the write torn after each of its bytes (the
// bytes of the file's old end it had not reached yet still there): the account and session before it are kept
// whatever the tear, the torn file kept aside, and the new account wherever its line was written whole.
TEST(AuthAccountStoreFile, AnAdditionTornAnywhereCostsNoRecordBeforeIt) {
    tandivo::test::TempFolder made;
    const auto file = made.path() / "accounts.json";
    std::string before, after;
    {
        AuthAccountStore store(file);
        ASSERT_FALSE(store.put(accountNamed("u1")));
        ASSERT_FALSE(store.addSession("t1", "u1"));
        before = tandivo::test::fileText(file);
        ASSERT_FALSE(store.put(accountNamed("u2")));
        after = tandivo::test::fileText(file);
    }
    const auto tears = tandivo::test::additionTornAtEveryByte(before, after);
    ASSERT_FALSE(tears.empty()) << before;
    for (const auto& torn : tears) {
        SCOPED_TRACE(torn.text);
        tandivo::test::TempFolder folder;
        const auto copy = folder.path() / "accounts.json";
        writeText(copy, torn.text);
        LogCapture log;
        const AuthAccountStore store(copy);
        EXPECT_EQ(store.byUid("u1").value_or(AuthAccount{}).email, "u1@example.com");
        EXPECT_EQ(store.sessionOwner("t1").value_or(""), "u1");
        EXPECT_EQ(store.byUid("u2").has_value(), torn.addedWhole) << "its line whole, its check with it";
        EXPECT_EQ(std::filesystem::exists(copy.string() + ".damaged-1"), !torn.whole);
        EXPECT_EQ(log.contains("is damaged"), !torn.whole);
    }
}

// A change whose addition fails on a full disk, in a store that has already written its file: refused, not
// answered by the store, and the file left as it was, with nothing to set aside at the next start.
TEST(AuthAccountStoreFile, AnAdditionThatFailsLeavesTheFileAsItWas) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    std::string before;
    {
        AuthAccountStore store(file);
        ASSERT_FALSE(store.put(accountNamed("u1")));
        before = tandivo::test::fileText(file);
    }
    EXPECT_TRUE(tandivo::test::runThenKill([&] {
        AuthAccountStore store(file);
        if (!tandivo::test::limitFileSizes(before.size() + 20)) return false;
        return store.put(accountNamed("u2")).has_value() && !store.byUid("u2") && store.addSession("token", "u1").has_value() &&
               !store.sessionOwner("token");
    }));
    EXPECT_EQ(tandivo::test::fileText(file), before);
    LogCapture log;
    const AuthAccountStore store(file);
    EXPECT_EQ(store.all().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-1"));
}

// The file not as the store left it (something else wrote at its end or wrote it anew, or took it away): the next change
// writes it whole, with every account the store holds, and it reads back whole.
TEST(AuthAccountStoreFile, AFileChangedBehindTheStoreIsWrittenWhole) {
    const auto sessions = [](size_t i) { return nlohmann::json{{"session", "s" + std::to_string(i)}, {"uid", "u1"}}; };
    for (const auto& c : tandivo::test::changesBehindTheOwner("records", 1, sessions)) {
        SCOPED_TRACE(c.what);
        tandivo::test::TempFolder folder;
        const auto file = folder.path() / "accounts.json";
        std::string changed;
        {
            AuthAccountStore store(file);
            ASSERT_FALSE(store.put(accountNamed("u1")));
            c.change(file);
            changed = tandivo::test::fileText(file);
            EXPECT_FALSE(store.put(accountNamed("u2")));
        }
        LogCapture log;
        const AuthAccountStore store(file);
        EXPECT_EQ(store.all().size(), 2u);
        EXPECT_FALSE(log.contains("is damaged"));
        if (std::filesystem::exists(file.string() + ".other")) {
            EXPECT_EQ(tandivo::test::fileText(file.string() + ".other"), changed);
        }
    }
}

// Another file of the same size and end put in the store's place behind it (written beside and renamed over
// it, holding an account of another store): the store's next change is not added to it, which would leave
// the other store's account and lose its own. The file in its place is set aside whole with a line, and
// the store's file written anew: the next start reads the store's accounts, and the other file is kept.
TEST(AuthAccountStoreFile, AFileOfTheSameSizeAndEndPutInItsPlaceIsNotAddedTo) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    const auto other = folder.path() / "other.json";
    ASSERT_FALSE(AuthAccountStore(other).put(accountNamed("v1")));
    const std::string otherText = tandivo::test::fileText(other);
    {
        AuthAccountStore store(file);
        ASSERT_FALSE(store.put(accountNamed("u1")));
        ASSERT_EQ(tandivo::test::fileText(file).size(), otherText.size());
        std::filesystem::rename(other, file);
        LogCapture log;
        EXPECT_FALSE(store.put(accountNamed("u2")));
        EXPECT_TRUE(log.contains("AuthAccountStore: " + file.string() + " is damaged (changed or put in its place behind its owner"));
    }
    LogCapture log;
    const AuthAccountStore store(file);
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(store.all().size(), 2u);
    EXPECT_TRUE(store.byUid("u1"));
    EXPECT_FALSE(store.byUid("v1"));
    EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), otherText) << "kept whole";
}

// An account changed again and again, then a member signing in and out as often: each time the file holds
// what stands and a bounded number of records that no longer do, however many changes were made.
TEST(AuthAccountStoreFile, RecordsReplacedOrEndedDoNotPileUp) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    const auto lines = [&] {
        const std::string text = tandivo::test::fileText(file);
        return std::count(text.begin(), text.end(), '\n');
    };
    {
        AuthAccountStore store(file);
        for (int n = 0; n < 300; ++n) {
            AuthAccount account = accountNamed("u1");
            account.tokenGeneration = n;
            ASSERT_FALSE(store.put(account));
        }
        EXPECT_LT(lines(), 200) << "of 300 versions of one account";
        for (int n = 0; n < 300; ++n) {
            ASSERT_FALSE(store.addSession("t" + std::to_string(n), "u1"));
            if (n + 1 < 300) {
                ASSERT_FALSE(store.removeSession("t" + std::to_string(n)));
            }
        }
        EXPECT_LT(lines(), 200) << "of 300 sessions, 299 of them ended";
    }
    const AuthAccountStore store(file);
    EXPECT_EQ(store.byUid("u1").value_or(AuthAccount{}).tokenGeneration, 299);
    EXPECT_EQ(store.sessionOwner("t299").value_or(""), "u1");
    EXPECT_FALSE(store.sessionOwner("t298"));
}

// Accounts of 6,000 bytes each (an address that long is the store's to keep, whatever the service lets in)
// against what a start reads of the file, set to 65,536 bytes as the World's setting sets it: ten are added,
// the eleventh is refused with its error and not answered, a session still goes in; versions of one account
// piled up past the bound are written anew instead. The next start reads every account and session kept,
// and sets nothing aside.
TEST(AuthAccountStoreFile, AnAdditionPastWhatAStartReadsIsRefusedOrCompactedAndEveryRecordReadBack) {
    tandivo::test::TempFolder folder;
    const auto file = folder.path() / "accounts.json";
    const auto large = [](const std::string& uid, int version = 0) {
        AuthAccount account = accountNamed(uid);
        account.email = uid + "-" + std::string(6'000, 'a') + "@example.com";
        account.tokenGeneration = version;
        return account;
    };
    {
        AuthAccountStore store(file, 65'536);
        for (int n = 1; n <= 10; ++n) ASSERT_FALSE(store.put(large("u" + std::to_string(n)))) << n;
        const auto refused = store.put(large("u11"));
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->description.find("past the 65536 its next start reads"), std::string::npos) << refused->description;
        EXPECT_FALSE(store.byUid("u11"));
        EXPECT_FALSE(store.addSession("t1", "u1"));
    }
    EXPECT_LE(std::filesystem::file_size(file), 65'536u);
    {
        LogCapture log;
        AuthAccountStore store(file, 65'536);
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ(store.all().size(), 10u);
        EXPECT_EQ(store.sessionOwner("t1").value_or(""), "u1");
        EXPECT_FALSE(store.byUid("u11"));
    }
    std::filesystem::remove(file);
    {
        AuthAccountStore store(file, 65'536);
        for (int version = 1; version <= 17; ++version) ASSERT_FALSE(store.put(large("u1", version))) << version;
    }
    EXPECT_LE(std::filesystem::file_size(file), 65'536u);
    LogCapture log;
    const AuthAccountStore store(file, 65'536);
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(store.byUid("u1").value_or(AuthAccount{}).tokenGeneration, 17);
}

// The service's road: members signing up in a World whose setting sets what a start reads of the accounts
// file to 4,096 bytes, until a sign-up is refused with the bound's error; the next start reads the account of
// every member whose sign-up was answered, and their sessions.
TEST(AuthAccountStoreFile, TheServiceHoldsTheAccountsFileToTheBoundItsSettingSets) {
    tandivo::test::TempFolder folder;
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
    options.settings = {{"auth.maxFileBytes", "4096"}, {"auth.pbkdf2Iterations", "1"}};
    int made = 0;
    {
        auto world = World::create(options);
        for (;; ++made) {
            const auto signedUp = world->shared<AuthServer>().signUp("m" + std::to_string(made + 1) + "@example.com", "password1");
            if (!signedUp.ok()) {
                EXPECT_NE(signedUp.error->description.find("past the 4096 its next start reads"), std::string::npos)
                    << signedUp.error->description;
                break;
            }
            ASSERT_LT(made, 100) << "never refused";
        }
    }
    EXPECT_GE(made, 5);
    EXPECT_LE(std::filesystem::file_size(folder.path() / "auth" / "accounts.json"), 4096u);
    LogCapture log;
    const AuthAccountStore store(folder.path() / "auth" / "accounts.json", 4096);
    EXPECT_FALSE(log.contains("damaged"));
    for (int n = 1; n <= made; ++n) EXPECT_TRUE(store.byEmail("m" + std::to_string(n) + "@example.com")) << n;
}

}  // namespace
}  // namespace platform::cloud
