// The application's storage rules, loaded with the other rule files as the application loads them. The
// application's own uploads and reads go through the data layer's road (the network manager under the
// environment root) to paths made by the media manager; a hostile member acts through a raw storage client
// of its own (CloudPeer). Who may upload where; who may read a file, as the database lets them read its
// record; who may replace or delete it: its uploader alone, and a conversation's picture its administrator
// or the post's creator too.
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/storage/server.h"
#include "tests/core/cloud_core_fixture.h"
#include "tests/support/cloud_peer.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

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

    // The application's upload, which must be accepted: answers the file's storage path (below the root).
    std::string uploaded(const std::string& who, const std::optional<std::string>& path) {
        EXPECT_TRUE(uploads(who, path)) << who << " cannot upload " << path.value_or("");
        return stored(path);
    }
    static std::string stored(const std::optional<std::string>& path) { return "test_marsek/" + path.value_or(""); }

    // The raw storage client of member uid ("" signed out), made on first use.
    CloudPeer& peer(const std::string& uid) {
        auto& made = peers_[uid];
        if (!made) made = std::make_unique<CloudPeer>(world, uid);
        return *made;
    }

    // The bytes any Device gets from a download address, or nothing.
    std::optional<platform::Bytes> download(const std::string& url) {
        std::optional<std::optional<platform::Bytes>> answer;
        core().downloadDataFromUrl(url, [&](const std::optional<platform::Bytes>& data) { answer = data; });
        world.drain();
        EXPECT_TRUE(answer) << "no answer";
        return answer.value_or(std::nullopt);
    }

    void conversation(const std::string& id, const std::string& type, const json& statuses, const json& details = json::object()) {
        json users = json::object();
        for (const auto& [uid, status] : statuses.items()) users[uid] = {{"userId", uid}, {"status", status}};
        json info = {{"conversationId", id}, {"conversation_type", type}};
        info.update(details);
        ASSERT_FALSE(server().setValue("test_marsek/conversations/" + id + "/info", {{"details", info}, {"users", users}}));
    }
    void post(const std::string& id, const std::string& creator) {
        ASSERT_FALSE(server().setValue("test_marsek/posts/" + id, {{"details", {{"postId", id}, {"creatorId", creator}}}}));
    }

private:
    std::map<std::string, std::unique_ptr<CloudPeer>> peers_;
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
        bool picture;      // the conversation's picture
        bool attachments;  // a message's file and thumbnail
    };
    const Case cases[] = {
        {"bob", "private", true, true},   {"cid", "private", true, true},  {"dan", "private", false, false},
        {"ana", "private", false, false}, {"eve", "pair", true, true},     {"ana", "pair", false, false},
        {"ana", "public", true, true},    {"", "public", false, false},
        // A new group's picture goes up before its info is written; a message is sent only where it exists.
        {"ana", "brand-new", true, false},
        {"", "brand-new", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " in " + c.conversationId);
        world.advance(1);  // a new file each time, as the time in its name makes it
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getConversation_MediaPath_Image(c.conversationId)), c.picture);
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getMessage_MediaPath_Data("m1", c.conversationId)), c.attachments);
        EXPECT_EQ(uploads(c.who, MyTD_Media_Manager::getMessage_MediaPath_Thumbnail("m1", c.conversationId)), c.attachments);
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

// Every folder holds files of the sizes and content types the application puts there, no larger: the
// attachments the media picker takes (documents to 100 MB), the pictures and thumbnails it draws itself
// (far below 10 MB), the chat engine's pictures of at most 1200 pixels a side (below 8 MB). The application
// labels none of its files, which are then stored and served as "application/octet-stream"; a type a
// browser would show as a page is no folder's.
TEST_F(MyTD_StorageRulesTest, EveryFolderHoldsItsOwnTypesOfFilesUpToItsSize) {
    conversation("public", "PUBLIC_GROUP", {{"bob", "ACTIVE"}});
    post("post1", "ana");
    constexpr size_t kPictureBytes = 10 * 1024 * 1024;
    constexpr size_t kAttachmentBytes = 100 * 1024 * 1024;
    constexpr size_t kEnginePictureBytes = 8 * 1024 * 1024;
    const std::string media = stored(MyTD_Media_Manager::getMessage_MediaPath_Data("m1", "public"));
    const std::string thumbnail = stored(MyTD_Media_Manager::getMessage_MediaPath_Thumbnail("m1", "public"));
    const std::string picture = stored(MyTD_Media_Manager::getConversation_MediaPath_Image("public"));
    const std::string postMedia = stored(MyTD_Media_Manager::getPost_MediaPath_Data("post1", "a1"));
    const std::string profile = stored(MyTD_Media_Manager::getUser_MediaPath_Thumbnail("ana"));
    struct Case {
        const char* what;
        std::string path;
        size_t bytes;
        std::string contentType;
        bool accepted;
    };
    const Case cases[] = {
        {"a document as the application sends it", media, 1000, "application/octet-stream", true},
        {"a PDF", media, 1000, "application/pdf", true},
        {"a page", media, 1000, "text/html", false},
        {"a script", media, 1000, "application/javascript", false},
        {"an attachment a byte over its bound", media, kAttachmentBytes + 1, "application/octet-stream", false},
        {"a thumbnail at its bound", thumbnail, kPictureBytes, "application/octet-stream", true},
        {"a thumbnail a byte over", thumbnail, kPictureBytes + 1, "application/octet-stream", false},
        {"a thumbnail that is a PDF", thumbnail, 1000, "application/pdf", false},
        {"a picture that is a drawing with scripts", picture, 1000, "image/svg+xml", false},
        {"a picture a byte over", picture, kPictureBytes + 1, "image/png", false},
        {"a post's attachment that is a page", postMedia, 1000, "text/html", false},
        {"a post's video", postMedia, 1000, "video/mp4", true},
        {"a profile thumbnail that is a page", profile, 1000, "text/html", false},
        {"a profile thumbnail a byte over", profile, kPictureBytes + 1, "image/jpeg", false},
        {"an engine's picture", "images/n.png", 1000, "image/png", true},
        {"an engine's picture at its bound", "images/n.png", kEnginePictureBytes, "image/png", true},
        {"an engine's picture a byte over", "images/n.png", kEnginePictureBytes + 1, "image/png", false},
        {"an engine's page", "images/n.html", 1000, "text/html", false},
        {"an engine's profile photo a byte over", "profiles/ana/photo.jpg", kEnginePictureBytes + 1, "image/jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)world.world().shared<platform::cloud::StorageServer>().deleteFile(c.path);
        const platform::OptionalError refused = peer("ana").putOfSize(c.path, c.bytes, c.contentType);
        EXPECT_EQ(!refused, c.accepted) << (refused ? refused->text() : "");
        if (refused) {
            EXPECT_EQ(refused->code, static_cast<int>(platform::cloud::StorageError::Unauthorized));
        }
    }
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

TEST_F(MyTD_StorageRulesTest, AFileIsReadByWhoeverMayReadItsRecordAndByItsUploader) {
    conversation("private", "PRIVATE_GROUP", {{"bob", "ACTIVE"}, {"cid", "PENDING"}, {"dan", "LEFT"}});
    conversation("pair", "1_V_1", {{"bob", "ACTIVE"}, {"eve", "ACTIVE"}});
    conversation("public", "PUBLIC_GROUP", {{"bob", "ACTIVE"}});
    post("p1", "bob");
    // Each file as the application uploads it, its address read back by the uploader at once.
    const std::map<std::string, std::string> files = {
        {"bob's picture", uploaded("bob", MyTD_Media_Manager::getUser_MediaPath_Image("bob"))},
        {"bob's thumbnail", uploaded("bob", MyTD_Media_Manager::getUser_MediaPath_Thumbnail("bob"))},
        {"private picture", uploaded("bob", MyTD_Media_Manager::getConversation_MediaPath_Image("private"))},
        {"private photo", uploaded("bob", MyTD_Media_Manager::getMessage_MediaPath_Data("m1", "private"))},
        {"pair photo", uploaded("bob", MyTD_Media_Manager::getMessage_MediaPath_Thumbnail("m2", "pair"))},
        {"public picture", uploaded("bob", MyTD_Media_Manager::getConversation_MediaPath_Image("public"))},
        {"public photo", uploaded("bob", MyTD_Media_Manager::getMessage_MediaPath_Data("m3", "public"))},
        {"post attachment", uploaded("bob", MyTD_Media_Manager::getPost_MediaPath_Data("p1", "a1"))},
        {"new group's picture", uploaded("ana", MyTD_Media_Manager::getConversation_MediaPath_Image("fresh"))},
        {"bob's other file", "test_marsek/users/bob/notes/list.jpg"},
    };
    ASSERT_FALSE(peer("bob").put(files.at("bob's other file"), "bob's list"));
    struct Case {
        const char* who;  // "" signed out
        const char* file;
        bool allowed;
    };
    const Case cases[] = {
        // A member's folder is its owner's, but for the profile pictures every member sees.
        {"bob", "bob's other file", true},
        {"ana", "bob's other file", false},
        {"ana", "bob's picture", true},
        {"ana", "bob's thumbnail", true},
        {"", "bob's picture", false},
        // A private conversation's picture: whoever has an entry in it; its media: its active and invited members.
        {"bob", "private picture", true},
        {"cid", "private picture", true},
        {"dan", "private picture", true},
        {"ana", "private picture", false},
        {"bob", "private photo", true},
        {"cid", "private photo", true},
        {"dan", "private photo", false},
        {"ana", "private photo", false},
        {"eve", "pair photo", true},
        {"ana", "pair photo", false},
        // A post's discussion and the posts: every signed-in member.
        {"ana", "public picture", true},
        {"ana", "public photo", true},
        {"", "public photo", false},
        {"ana", "post attachment", true},
        {"", "post attachment", false},
        // A new group's picture goes up before its info exists: its uploader reads its address back.
        {"ana", "new group's picture", true},
        {"bob", "new group's picture", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " reads " + c.file);
        EXPECT_EQ(peer(c.who).mayReadFile(files.at(c.file)), c.allowed);
    }
}

TEST_F(MyTD_StorageRulesTest, OnlyAFilesUploaderReplacesOrDeletesItAndAConversationsPictureItsAdministratorOrPostCreatorToo) {
    post("p1", "pat");
    conversation("discussion", "PUBLIC_GROUP", {{"bob", "ACTIVE"}}, {{"creatorId", "pat"}, {"postId", "p1"}});
    conversation("team", "PRIVATE_GROUP", {{"ada", "ACTIVE"}, {"bob", "ACTIVE"}, {"cid", "PENDING"}},
                 {{"creatorId", "ada"}, {"with_admin", "ENABLED"}, {"adminId", "ada"}});
    using PathOf = std::function<std::optional<std::string>()>;
    const PathOf discussionPicture = [] { return MyTD_Media_Manager::getConversation_MediaPath_Image("discussion"); };
    const PathOf discussionPhoto = [] { return MyTD_Media_Manager::getMessage_MediaPath_Data("m1", "discussion"); };
    const PathOf teamPicture = [] { return MyTD_Media_Manager::getConversation_MediaPath_Thumbnail("team"); };
    const PathOf teamPhoto = [] { return MyTD_Media_Manager::getMessage_MediaPath_Thumbnail("m2", "team"); };
    const PathOf freshPicture = [] { return MyTD_Media_Manager::getConversation_MediaPath_Image("fresh"); };
    const PathOf unpublished = [] { return MyTD_Media_Manager::getPost_MediaPath_Data("p2", "a1"); };
    const PathOf bobsPicture = [] { return MyTD_Media_Manager::getUser_MediaPath_Image("bob"); };
    enum class Act { Replace, Delete };
    struct Case {
        const char* what;
        const char* uploader;
        const PathOf& path;
        const char* who;
        Act act;
        bool allowed;
    };
    const Case cases[] = {
        {"a discussion's picture", "bob", discussionPicture, "eve", Act::Replace, false},
        {"a discussion's picture", "bob", discussionPicture, "eve", Act::Delete, false},
        {"a discussion's picture", "bob", discussionPicture, "pat", Act::Replace, true},  // the post's creator
        {"a discussion's picture", "bob", discussionPicture, "bob", Act::Replace, true},
        {"a discussion's photo", "bob", discussionPhoto, "eve", Act::Replace, false},
        {"a discussion's photo", "bob", discussionPhoto, "eve", Act::Delete, false},
        {"a discussion's photo", "bob", discussionPhoto, "pat", Act::Delete, false},
        {"a discussion's photo", "bob", discussionPhoto, "bob", Act::Delete, true},
        {"a group's picture", "bob", teamPicture, "cid", Act::Replace, false},
        {"a group's picture", "bob", teamPicture, "ada", Act::Replace, true},  // its administrator
        {"a group's picture", "bob", teamPicture, "ada", Act::Delete, true},
        {"a group's photo", "bob", teamPhoto, "ada", Act::Delete, false},
        {"a group's photo", "bob", teamPhoto, "cid", Act::Replace, false},
        {"a group's photo", "bob", teamPhoto, "bob", Act::Replace, true},
        {"a new group's picture", "ana", freshPicture, "eve", Act::Replace, false},
        {"a new group's picture", "ana", freshPicture, "ana", Act::Replace, true},
        {"an unpublished post's attachment", "pat", unpublished, "eve", Act::Replace, false},
        {"an unpublished post's attachment", "pat", unpublished, "pat", Act::Replace, true},
        {"a member's picture", "bob", bobsPicture, "ana", Act::Replace, false},
        {"a member's picture", "bob", bobsPicture, "ana", Act::Delete, false},
        {"a member's picture", "bob", bobsPicture, "bob", Act::Delete, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + (c.act == Act::Replace ? " replaces " : " deletes ") + c.what);
        world.advance(1);  // a file of its own for each case
        const auto path = c.path();
        const auto address = upload(c.uploader, path);
        ASSERT_TRUE(address.ok()) << "the application's own upload";
        auto& actor = peer(c.who);
        const auto refusal = c.act == Act::Replace ? actor.put(stored(path), "forged by " + std::string(c.who)) : actor.remove(stored(path));
        EXPECT_EQ(!refusal, c.allowed) << (refusal ? refusal->text() : "accepted");
        // A refused act leaves the uploader's file as it was, at its address; a replaced or deleted file has none.
        const auto kept = download(*address.value);
        EXPECT_EQ(kept, c.allowed ? std::nullopt : std::optional(platform::bytesOf("picture of " + std::string(c.uploader))));
    }
}

}  // namespace
}  // namespace tandivo::test
