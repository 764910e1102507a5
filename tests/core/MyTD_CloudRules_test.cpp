// The application's access rules, loaded into the World's database and storage servers: each branch's
// readers and writers, who may upload where, and a rules file that cannot be used.
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/errors.h"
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

// Uploads go through the data layer's own road (the network manager under the environment root) to paths made
// by the media manager, with the rules the application loads at start-up.
class MyTD_StorageRulesTest : public CloudCoreTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(MyTD_CloudRules::loadRules(world.world()));
        core();
        world.drain();  // connected
    }

    // Uploads as who ("" signed out) to path below the environment root; answers the download address or the error.
    platform::Result<std::string> upload(const std::string& who, const std::optional<std::string>& path) {
        EXPECT_TRUE(path) << "the media manager gave no path";
        if (who.empty()) {
            phone.credentials().set({});
        } else {
            signIn(who);
        }
        std::optional<platform::Result<std::string>> answer;
        core().uploadFileAndGetUrl(platform::bytesOf("picture of " + who), path.value_or(""),
                                   [&](const std::optional<std::string>& url, const std::optional<platform::Error>& error) {
                                       answer = error ? platform::Result<std::string>::failure(*error)
                                                      : platform::Result<std::string>::success(url.value_or(""));
                                   });
        world.drain();
        EXPECT_TRUE(answer) << "no answer";
        return answer.value_or(platform::Result<std::string>::failure(platform::Error{"test", -1, "no answer"}));
    }
    bool uploads(const std::string& who, const std::optional<std::string>& path) { return upload(who, path).ok(); }

    void conversation(const std::string& id, const std::string& type, const json& statuses) {
        json users = json::object();
        for (const auto& [uid, status] : statuses.items()) users[uid] = {{"userId", uid}, {"status", status}};
        ASSERT_FALSE(server().setValue("test_marsek/conversations/" + id + "/info",
                                       {{"details", {{"conversationId", id}, {"conversation_type", type}}}, {"users", users}}));
    }
};

TEST_F(MyTD_StorageRulesTest, AMemberUploadsIntoTheirOwnFolderOnly) {
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getUser_MediaPath_Image("ana")));
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getUser_MediaPath_Thumbnail("ana")));
    EXPECT_FALSE(uploads("ana", MyTD_Media_Manager::getUser_MediaPath_Image("bob")));
    EXPECT_FALSE(uploads("", MyTD_Media_Manager::getUser_MediaPath_Image("ana")));
    EXPECT_FALSE(uploads("ana", std::string("elsewhere/a.jpg")));
    const auto refused = upload("ana", MyTD_Media_Manager::getUser_MediaPath_Image("bob"));
    EXPECT_EQ(refused.error->code, static_cast<int>(platform::cloud::StorageError::Unauthorized));
}

TEST_F(MyTD_StorageRulesTest, ConversationMediaFollowTheConversationsWriters) {
    conversation("private", "PRIVATE_GROUP", {{"bob", "ACTIVE"}, {"cid", "PENDING"}, {"dan", "REMOVED"}});
    conversation("pair", "1_V_1", {{"bob", "ACTIVE"}, {"eve", "ACTIVE"}});
    conversation("public", "PUBLIC_GROUP", {{"bob", "ACTIVE"}});
    struct Case {
        const char* who;
        const char* conversationId;
        bool allowed;
    };
    const Case cases[] = {
        {"bob", "private", true},  {"cid", "private", true},  {"dan", "private", false}, {"ana", "private", false},
        {"eve", "pair", true},     {"ana", "pair", false},    {"ana", "public", true},   {"", "public", false},
        {"ana", "brand-new", true},  // a new group's picture goes up before its info is written
        {"", "brand-new", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " in " + c.conversationId);
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getConversation_MediaPath_Image(c.conversationId)), c.allowed);
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getMessage_MediaPath_Data("m1", c.conversationId)), c.allowed);
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getMessage_MediaPath_Thumbnail("m1", c.conversationId)), c.allowed);
    }
}

TEST_F(MyTD_StorageRulesTest, AGroupCreatedWithAPictureUploadsItThenItsMembersKeepWriting) {
    // As a group is created: picture and thumbnail first, then the info naming the creator an active member.
    const std::string id = "group1";
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getConversation_MediaPath_Image(id)));
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getConversation_MediaPath_Thumbnail(id)));
    conversation(id, "PRIVATE_GROUP", {{"ana", "ACTIVE"}, {"bob", "PENDING"}});
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getConversation_MediaPath_Image(id)));
    EXPECT_TRUE(uploads("bob", MyTD_Media_Manager::getMessage_MediaPath_Data("m1", id)));
    EXPECT_FALSE(uploads("eve", MyTD_Media_Manager::getConversation_MediaPath_Image(id)));
}

TEST_F(MyTD_StorageRulesTest, APostsAttachmentsGoUpBeforePublicationThenOnlyItsCreatorWritesThem) {
    const std::string id = "post1";
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getPost_MediaPath_Data(id, "a1")));
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getPost_MediaPath_Thumbnail(id, "a1")));
    ASSERT_FALSE(server().setValue("test_marsek/posts/" + id, {{"details", {{"postId", id}, {"creatorId", "ana"}}},
                                                                {"main", {{"title", "Congress"}}}}));
    EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getPost_MediaPath_Data(id, "a2")));
    EXPECT_FALSE(uploads("bob", MyTD_Media_Manager::getPost_MediaPath_Data(id, "a3")));
    EXPECT_FALSE(uploads("", MyTD_Media_Manager::getPost_MediaPath_Data("post2", "a1")));
}

TEST_F(MyTD_StorageRulesTest, AnAddressWithItsTokenStaysReadableToAnyone) {
    const auto url = upload("ana", MyTD_Media_Manager::getUser_MediaPath_Image("ana"));
    ASSERT_TRUE(url.ok());
    phone.credentials().set({});
    std::optional<platform::Bytes> downloaded;
    core().downloadDataFromUrl(*url.value, [&](const std::optional<platform::Bytes>& data) { downloaded = data; });
    world.drain();
    EXPECT_EQ(downloaded, platform::bytesOf("picture of ana"));
}

TEST_F(MyTD_StorageRulesTest, AStorageRulesFileThatCannotBeUsedLeavesTheRulesAsTheyWere) {
    TempFolder folder;
    std::ofstream(folder.path() / "refused.json") << R"({"rules": {"a": {".write": "auth.uid =="}}})";
    for (const auto& file : {folder.path() / "none.json", folder.path() / "refused.json"}) {
        EXPECT_TRUE(MyTD_CloudRules::loadStorageRules(world.world(), file));
        EXPECT_FALSE(uploads("ana", MyTD_Media_Manager::getUser_MediaPath_Image("bob")));
        EXPECT_TRUE(uploads("ana", MyTD_Media_Manager::getUser_MediaPath_Image("ana")));
    }
    EXPECT_TRUE(std::filesystem::exists(MyTD_CloudRules::storageRulesFile()));
}

}  // namespace
}  // namespace tandivo::test
