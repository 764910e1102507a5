#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/detail/account_store.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/log.h"
#include "tests/support/file_text.h"
#include "tests/support/killed_process.h"
#include "tests/support/test_world.h"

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

}  // namespace
}  // namespace platform::cloud
