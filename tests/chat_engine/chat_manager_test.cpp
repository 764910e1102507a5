/*
 * Checks where ChatManager's settings come from and how profile photo paths and addresses are
 * built. Both configure operations put a new instance in place on the current device: configure()
 * reads Chat-Info.plist from the bundle and falls back on defaults, while configureWithAppId()
 * takes nothing but a tenant. The tests prepare the bundle and the backend's address first, then
 * configure, then compare seven settings at once through configurationOf(). The last two tests
 * cover the address builders, which depend on the bundle's files and on ids that need escaping.
 */
#include <gtest/gtest.h>

#include "chat_engine/ChatManager.h"
#include "platform/cloud/storage/address.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/service_names.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

// Puts the settings into one value, so that a table row can state them and a single EXPECT_EQ can
// compare them. The braces below fill it by position, and the last four fields are all strings, so
// two of them swapped would still compile.
struct Configuration {
    std::string tenant;
    bool groupsMode;
    int64_t tabBarIndex;
    std::string baseURL;
    std::string archiveConversationURI;
    std::string archiveAndCloseSupportConversationURI;
    std::string deleteProfilePhotoURI;
    bool operator==(const Configuration&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints both sides with it when a
// comparison fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Configuration& c) {
    return out << "{" << c.tenant << ", groups " << c.groupsMode << ", tab " << c.tabBarIndex << ", base \""
               << c.baseURL << "\", " << c.archiveConversationURI << ", " << c.archiveAndCloseSupportConversationURI
               << ", \"" << c.deleteProfilePhotoURI << "\"}";
}

Configuration configurationOf(const ChatManager& manager) {
    return {manager.tenant, manager.groupsMode, manager.tabBarIndex, manager.baseURL, manager.archiveConversationURI,
            manager.archiveAndCloseSupportConversationURI, manager.deleteProfilePhotoURI};
}

// What configure() gives when the file is missing, unreadable or without usable values, and no
// backend address is set. The "%@" marks stay in the settings as they are; configuring fills
// nothing in.
const Configuration kDefaults = {"chat", true, 0, "", "/api/%@/conversations/%@", "/supportapi/%@/groups/%@", ""};

class ChatManagerTest : public ChatFixture {};

TEST_F(ChatManagerTest, GetInstanceAnswersNothingBeforeEitherConfigureOperation) {
    onMain([] { EXPECT_EQ(ChatManager::getInstance(), nullptr); });
    onMain([] { ChatManager::configureWithAppId("t1"); });
    // Looked up in a separate main queue task, so the instance has to outlast the task that
    // configured it.
    onMain([] { EXPECT_NE(ChatManager::getInstance(), nullptr); });
    // The instance is the Device's: another member's phone has none yet.
    onMain(world.device("B"), [] { EXPECT_EQ(ChatManager::getInstance(), nullptr); });
}

TEST_F(ChatManagerTest, ChatInfoFixturesGiveTheConfiguredFields) {
    struct Case {
        const char* name;
        std::optional<std::string> chatInfo;  // nothing: no file
        Configuration expected;
        const char* logged;  // a fragment of a log line, or ""
    };
    // Every value differs from its default, so a key that is not read shows up. The key
    // archive-and-support-conversation-uri fills the field archiveAndCloseSupportConversationURI,
    // although the two names differ.
    const std::string everyKey = plistDict(R"(
        <key>tenant</key><string>acme</string>
        <key>groups-mode</key><false/>
        <key>conversations-tabbar-index</key><integer>3</integer>
        <key>base-url</key><string>https://functions.example</string>
        <key>archive-conversation-uri</key><string>/a/%@/%@</string>
        <key>archive-and-support-conversation-uri</key><string>/s/%@/%@</string>
        <key>delete-profile-photo-uri</key><string>/api/%@/photo</string>)");
    // Each key is present with another plist type and falls back on its own default. Text is not
    // converted: "3" does not become a number, nor "NO" a false.
    const std::string wrongTypes = plistDict(R"(
        <key>tenant</key><integer>7</integer>
        <key>groups-mode</key><string>NO</string>
        <key>conversations-tabbar-index</key><string>3</string>
        <key>base-url</key><true/>
        <key>archive-conversation-uri</key><array/>
        <key>archive-and-support-conversation-uri</key><dict/>
        <key>delete-profile-photo-uri</key><real>1.5</real>)");
    // An integer 0 does count as false for the flag. The index -1 is taken without a range check,
    // and an empty tenant is kept, not replaced by "chat".
    const std::string numbersAsFlags = plistDict(R"(
        <key>groups-mode</key><integer>0</integer>
        <key>conversations-tabbar-index</key><integer>-1</integer>
        <key>tenant</key><string></string>)");
    const Case cases[] = {
        {"no file", std::nullopt, kDefaults, ""},
        {"empty file", "", kDefaults, "Chat-Info unreadable"},
        {"empty dict", plistDict(""), kDefaults, ""},
        {"every key", everyKey,
         {"acme", false, 3, "https://functions.example", "/a/%@/%@", "/s/%@/%@", "/api/%@/photo"}, ""},
        {"wrong value types", wrongTypes, kDefaults, "\"groups-mode\" is not a boolean"},
        {"numbers for flags, an empty tenant", numbersAsFlags,
         {"", false, -1, "", "/api/%@/conversations/%@", "/supportapi/%@/groups/%@", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files;
        // A row without text makes no entry, which keeps a missing file apart from an empty one:
        // the empty one has to log that it is unreadable.
        if (c.chatInfo) files["Chat-Info.plist"] = *c.chatInfo;
        bundleWith(a, files);
        // Opened anew in each row and before configure(), so a line logged for an earlier row
        // cannot satisfy this one.
        platform::LogCapture log;
        onMain([&] {
            ChatManager::configure();
            auto manager = ChatManager::getInstance();
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(configurationOf(*manager), c.expected);
            EXPECT_FALSE(manager->loggedUser);
        });
        // A row with "" leaves the log unchecked; it does not claim that nothing was logged.
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(ChatManagerTest, TheShippedChatInfoNamesTheBackendsOwnPhotoPathAndLeavesTheAddressToTheWorld) {
    // No bundleWith() comes first, so the shipped file is read. It differs from kDefaults only in
    // the path for deleting the profile photo.
    onMain([] {
        ChatManager::configure();
        EXPECT_EQ(configurationOf(*ChatManager::getInstance()),
                  (Configuration{"chat", true, 0, "", "/api/%@/conversations/%@", "/supportapi/%@/groups/%@",
                                 "/api/%@/photo"}));
    });
    // The backend's address is asked for at configure time: one that runs now is taken, a later one is not.
    world.world().setServiceAddress(platform::kChatBackendService, "http://127.0.0.1:40123");
    onMain([] {
        auto before = ChatManager::getInstance();
        EXPECT_EQ(before->baseURL, "");
        ChatManager::configure();
        EXPECT_EQ(ChatManager::getInstance()->baseURL, "http://127.0.0.1:40123");
        EXPECT_NE(ChatManager::getInstance(), before);  // a fresh instance; the old one is simply dropped
    });
    // "base-url" in the file wins over the World's answer.
    bundleWith(a, {{"Chat-Info.plist", plistDict("<key>base-url</key><string>http://elsewhere</string>")}});
    onMain([] {
        ChatManager::configure();
        EXPECT_EQ(ChatManager::getInstance()->baseURL, "http://elsewhere");
    });
}

TEST_F(ChatManagerTest, ConfigureWithAppIdReadsNoFileAndTurnsGroupsOff) {
    bundleWith(a, {{"Chat-Info.plist", plistDict("<key>tenant</key><string>fromfile</string>"
                                                 "<key>conversations-tabbar-index</key><integer>4</integer>")}});
    world.world().setServiceAddress(platform::kChatBackendService, "http://127.0.0.1:40123");
    onMain([] {
        ChatManager::configure();
        // The earlier configure() and the logged user are there to be lost: tab 4, the tenant
        // "fromfile" and the user must all be gone after the second operation.
        ChatManager::getInstance()->loggedUser = ChatUser("u1", "U One");
        ChatManager::configureWithAppId("tenant-x");
        auto manager = ChatManager::getInstance();
        // The archive paths are empty here, not the fallbacks that configure() uses, and the
        // address set in the world is not taken over either.
        EXPECT_EQ(configurationOf(*manager), (Configuration{"tenant-x", false, 0, "", "", "", ""}));
        EXPECT_FALSE(manager->loggedUser);
    });
}

TEST_F(ChatManagerTest, ProfilePhotoPathsAndAddressesFollowTheBundleAndTheStorageAddressForm) {
    configureSignedIn(a, "u1");
    onMain([] {
        EXPECT_EQ(ChatManager::profileImagePathOf("g1"), "profiles/g1/photo.jpg");
        EXPECT_EQ(ChatManager::filePathOfProfile("u1", "thumb_photo.jpg"), "profiles/u1/thumb_photo.jpg");
        // The slash within the object's path is written as %2F, which keeps the whole path in one
        // segment of the address.
        EXPECT_EQ(ChatManager::profileBaseURL("g1"), "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fg1");
        const auto photo = ChatManager::profileImageURLOf("g1");
        EXPECT_EQ(photo, "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fg1%2Fphoto.jpg?alt=media");
        // Hyphen and underscore are unreserved characters in a URL, so this id appears unchanged.
        EXPECT_EQ(ChatManager::profileThumbImageURLOf("-Kx_9"),
                  "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2F-Kx_9%2Fthumb_photo.jpg?alt=media");
        // The address is one the storage service answers, token-free, for the object the upload writes.
        auto parsed = platform::cloud::StorageAddress::parse(photo.value_or(""));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->bucket, "tandivo");
        EXPECT_EQ(parsed->path, "profiles/g1/photo.jpg");
        EXPECT_FALSE(parsed->token);
        // The user record reads the same builders.
        const ChatUser user("g1", "G");
        EXPECT_EQ(user.profileImageURL(), photo);
        EXPECT_EQ(user.profileImagePath(), "profiles/g1/photo.jpg");
        EXPECT_EQ(ChatUser().profileThumbImageURL(), std::nullopt);
        // An id that would step into another profile's folder names no object; in an address it is escaped.
        for (const char* id : {"a/b", "..", "", "."}) EXPECT_EQ(ChatManager::profileImagePathOf(id), std::nullopt) << id;
        // The path builder refuses an id with a slash, while this one accepts and escapes it:
        // "a/b?x" becomes a%2Fb%3Fx, so the slash starts no new segment and the question mark no
        // query.
        EXPECT_EQ(ChatManager::profileBaseURL("a/b?x"), "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fa%2Fb%3Fx");
    });
}

TEST_F(ChatManagerTest, AMissingBaseAddressOrBucketGivesNoAddressRatherThanOneWithAHole) {
    configureSignedIn(a, "u1");
    const std::string chatInfo = plistDict("<key>profile-image-base-url</key><string>https://s/%@/o</string>");
    const std::string bucket = plistDict("<key>STORAGE_BUCKET</key><string>b1</string>");
    // Only the first row has both halves. The others lack the base address, lack the bucket, give
    // the bucket as an integer or leave the base address empty, and each then answers nothing
    // instead of a partial address.
    const struct {
        std::map<std::string, std::string> files;
        std::optional<std::string> expected;
    } cases[] = {
        {{{"Chat-Info.plist", chatInfo}, {"CloudService-Info.plist", bucket}}, "https://s/b1/o/profiles%2Fu2%2Fphoto.jpg?alt=media"},
        {{{"CloudService-Info.plist", bucket}}, std::nullopt},
        {{{"Chat-Info.plist", chatInfo}}, std::nullopt},
        {{{"Chat-Info.plist", chatInfo}, {"CloudService-Info.plist", plistDict("<key>STORAGE_BUCKET</key><integer>1</integer>")}}, std::nullopt},
        {{{"Chat-Info.plist", plistDict("<key>profile-image-base-url</key><string></string>")}, {"CloudService-Info.plist", bucket}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The bundle changes between lookups and this test never calls configure(), so the address
        // has to follow the files as they are at the time of the call. The baseURL setting, by
        // contrast, stays fixed until the next configure().
        bundleWith(a, c.files);
        onMain([&] { EXPECT_EQ(ChatManager::profileImageURLOf("u2"), c.expected); });
    }
}

}  // namespace
}  // namespace tandivo::chat::test
