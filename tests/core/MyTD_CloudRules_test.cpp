// The application's database rules, loaded into the World's database server: each branch's readers and
// writers, and a rules file that cannot be used. The storage rules: MyTD_StorageRules_test.
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "tests/core/cloud_core_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

enum class Access { Read, Write };

class MyTD_CloudRulesTest : public CloudCoreTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(MyTD_CloudRules::loadDatabaseRules(world.world()));
        // Data in every branch, so that reads see a node and writes replace one.
        ASSERT_FALSE(
            server().setValue("", json{{"test_marsek",
                                        {{"public", {{"APP_MIN_VERSION_ALLOWED", 105}, {"other", 1}}},
                                         {"users",
                                          {{"ana", {{"public", {{"status", 1}}}, {"private", {{"details", 1}}}}},
                                           {"bob", {{"public", {{"status", 1}}}, {"private", {{"details", 1}}}}}}},
                                         {"users_search", {{"ana", {{"lastname", "a"}}}, {"bob", {{"lastname", "b"}}}}},
                                         {"constants", {{"ADMIN_EMAILS", {{"value", "x"}}}}},
                                         {"conversations", {{"c1", 1}}},
                                         {"other", 1}}},
                                       {"apps", {{"t1", 1}}}}));
    }

    void signOut() { phone.credentials().set({}); }

    // Whether the phone may read or write (value) at path, as the server answers.
    bool allowed(Access access, const std::string& path, const json& value = {{"written", true}}) {
        std::optional<bool> answer;
        if (access == Access::Read) {
            at(path).observeSingle(
                platform::cloud::DatabaseEventType::Value, [&](const auto&, const auto&) { answer = true; },
                [&](const platform::Error&) { answer = false; });
        } else {
            at(path).setValue(value, [&](const auto& error, const auto&) { answer = !error; });
        }
        world.drain();
        EXPECT_TRUE(answer) << "no answer for " << path;
        return answer.value_or(false);
    }
};

TEST_F(MyTD_CloudRulesTest, EachBranchHasItsReadersAndWriters) {
    // What the application writes where a branch takes only its own records.
    const json status = {{"last_online_timestamp", {{".sv", "timestamp"}}}};
    const json search = {{"userId", "ana"}, {"firstname", "ana"}};
    const json invitation = {{"details", {{"invitationId", "i1"}, {"invited_UserId", "ana"}, {"status", "ACCEPTED"}}}};
    struct Case {
        const char* who;  // "" signed out
        Access access;
        const char* path;
        bool allowed;
        json value = {{"written", true}};
    };
    const Case cases[] = {
        // The version gate runs before sign-in; nothing else is open signed out.
        {"", Access::Read, "test_marsek/public/APP_MIN_VERSION_ALLOWED", true},
        {"", Access::Write, "test_marsek/public/APP_MIN_VERSION_ALLOWED", false},
        {"", Access::Read, "test_marsek/users/ana/public", false},
        {"", Access::Read, "test_marsek/users_search", false},
        {"", Access::Read, "test_marsek/constants", false},
        {"", Access::Read, "test_marsek/conversations", false},
        {"", Access::Write, "test_marsek/users/ana/public/status", false},
        // Another member's node: the public part is readable, nothing is writable, the private part is not
        // even readable.
        {"ana", Access::Read, "test_marsek/users/bob/public", true},
        {"ana", Access::Read, "test_marsek/users/bob/private", false},
        {"ana", Access::Read, "test_marsek/users/bob", false},
        {"ana", Access::Write, "test_marsek/users/bob/public/status", false, status},
        {"ana", Access::Write, "test_marsek/users/bob/private/details", false},
        {"ana", Access::Write, "test_marsek/users_search/bob", false, {{"userId", "bob"}}},
        {"ana", Access::Read, "test_marsek/users_search/bob", true},
        // The search reads every copy at once.
        {"ana", Access::Read, "test_marsek/users_search", true},
        {"ana", Access::Write, "test_marsek/users_search", false},
        {"ana", Access::Write, "test_marsek/users", false},
        // The member's own nodes.
        {"ana", Access::Read, "test_marsek/users/ana", true},
        {"ana", Access::Read, "test_marsek/users/ana/private", true},
        {"ana", Access::Write, "test_marsek/users/ana/private/details", true},
        {"ana", Access::Write, "test_marsek/users/ana/public/status", true, status},
        {"ana", Access::Write, "test_marsek/users_search/ana", true, search},
        // What the application only reads.
        {"ana", Access::Read, "test_marsek/constants", true},
        {"ana", Access::Write, "test_marsek/constants/ADMIN_EMAILS", false},
        {"ana", Access::Write, "test_marsek/public/APP_MIN_VERSION_ALLOWED", false},
        {"ana", Access::Read, "test_marsek/public/other", false},
        {"", Access::Read, "test_marsek/sections", false},
        {"ana", Access::Read, "test_marsek/sections", true},
        {"ana", Access::Write, "test_marsek/sections/s1", false},
        // A mailbox is its owner's (tests/conversations): another member only creates an invitation in it.
        {"ana", Access::Read, "test_marsek/mailbox/ana", true},
        {"ana", Access::Write, "test_marsek/mailbox/ana/invitations/i1", true, invitation},
        {"ana", Access::Read, "test_marsek/mailbox/bob", false},
        {"ana", Access::Write, "test_marsek/mailbox/bob/invitations/i1", false},
        // Posts have rules of their own (tests/posts): members read the feed; a value that is no post
        // written by its author in a section that admits them is refused.
        {"", Access::Read, "test_marsek/posts", false},
        {"ana", Access::Read, "test_marsek/posts", true},
        {"ana", Access::Write, "test_marsek/posts/p1", false},
        // The chat engine's branch has its own file, which this one leaves closed.
        {"ana", Access::Write, "apps/t1", false},
        // Anything else is closed (a conversation's info and messages have rules of their own).
        {"ana", Access::Write, "test_marsek/conversations/c1", false},
        {"ana", Access::Write, "test_marsek/conversations/c1/info", false},
        {"ana", Access::Read, "test_marsek/other", false},
        {"ana", Access::Write, "test_marsek/other", false},
        {"ana", Access::Read, "test_marsek", false},
        {"ana", Access::Read, "elsewhere", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + (c.access == Access::Read ? " reads " : " writes ") + c.path);
        if (*c.who)
            signIn(c.who);
        else
            signOut();
        EXPECT_EQ(allowed(c.access, c.path, c.value), c.allowed);
    }
}

TEST_F(MyTD_CloudRulesTest, ARulesFileThatCannotBeUsedLeavesTheRulesAsTheyWere) {
    TempFolder folder;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(folder.path() / name) << text;
        return folder.path() / name;
    };
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"missing", folder.path() / "none.json"},
        {"not JSON", write("broken.json", "{\"rules\": ")},
        {"refused by the server", write("refused.json", R"({"rules": {"users": {".wrote": true}}})")},
    };
    signIn("ana");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MyTD_CloudRules::loadDatabaseRules(world.world(), c.file));
        EXPECT_FALSE(allowed(Access::Write, "test_marsek/users/bob/public/status"));
        EXPECT_TRUE(allowed(Access::Read, "test_marsek/users/bob/public"));
    }
    EXPECT_EQ(MyTD_CloudRules::databaseRulesFile().filename(), "database.rules.json");
    EXPECT_TRUE(std::filesystem::exists(MyTD_CloudRules::databaseRulesFile()));
}

TEST_F(MyTD_CloudRulesTest, ARulesFileChangedBetweenTwoLoadsIsReadAgain) {
    TempFolder folder;
    const auto file = folder.path() / "database.rules.json";
    const auto load = [&](const char* readable) {
        std::ofstream(file, std::ios::trunc) << R"({"rules": {"test_marsek": {"public": {".read": )" << readable << "}}}}";
        EXPECT_FALSE(MyTD_CloudRules::loadDatabaseRules(world.world(), file));
    };
    load("true");
    EXPECT_TRUE(allowed(Access::Read, "test_marsek/public"));
    load("false");
    EXPECT_FALSE(allowed(Access::Read, "test_marsek/public")) << "the same path with other rules";
    load("true");
    EXPECT_TRUE(allowed(Access::Read, "test_marsek/public"));
}

}  // namespace
}  // namespace tandivo::test
