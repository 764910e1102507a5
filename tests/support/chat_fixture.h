#pragma once
// A World with member A's Device, A's engine configured from the shipped bundle with A signed in, data
// placed World-side and read back on a Device, a bundle folder of the test's own for configuration
// fixtures, the engine's shipped cloud rules, members signed in to the authentication service, and
// pictures served by an in-process peer. Everything the engine does runs as A's main-queue work (onMain).
#include <filesystem>
#include <fstream>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "chat_engine/ChatManager.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/rules/rules.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/net/url_handler_registry.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/main_bundle.h"
#include "platform/runtime/device.h"
#include "tests/support/test_world.h"

namespace tandivo::chat::test {

// A message time with milliseconds, 123 ms after the World's start.
inline constexpr int64_t kMessageTime = 1765584000123;

class ChatFixture : public ::testing::Test {
protected:
    tandivo::test::TestWorld world;
    platform::Device& a = world.device("A");

    // Runs fn as a task of device's main queue (A's by default), with that Device current.
    void onMain(const std::function<void()>& fn) { a.runAsMain(fn); }
    void onMain(platform::Device& device, const std::function<void()>& fn) { device.runAsMain(fn); }

    // configure() on device with userId as the session's user.
    void configureSignedIn(platform::Device& device, const std::string& userId) {
        onMain(device, [&] {
            ChatManager::configure();
            ChatManager::getInstance()->loggedUser = ChatUser(userId, userId + " Name");
        });
    }

    // Writes value World-side, past the rules, as another member's client or the backend would.
    void place(const std::string& path, const nlohmann::json& value) {
        auto error = world.world().shared<platform::cloud::DatabaseServer>().setValue(path, value);
        ASSERT_FALSE(error) << error->text();
    }

    // The snapshot device reads at path.
    std::optional<platform::cloud::DataSnapshot> readOn(platform::Device& device, const std::string& path) {
        std::optional<platform::cloud::DataSnapshot> read;
        onMain(device, [&] {
            platform::cloud::Database::of(device).reference(path).observeSingle(
                platform::cloud::DatabaseEventType::Value,
                [&](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) { read = snapshot; });
        });
        world.drain();
        return read;
    }

    // A bundle folder of this test's own holding the given files (name to contents), for device.
    std::filesystem::path bundleWith(platform::Device& device, const std::map<std::string, std::string>& files) {
        const auto folder = world.folder() / ("bundle-" + device.name() + std::to_string(bundles_++));
        EXPECT_FALSE(platform::ensureFolder(folder));
        for (const auto& [name, contents] : files) std::ofstream(folder / name) << contents;
        onMain(device, [&] { platform::MainBundle::current().setFolder(folder); });
        return folder;
    }

    // Pins device's language and zone, for texts with dates.
    void pinLocale(platform::Device& device, const std::string& language, const std::string& zone) {
        onMain(device, [&] {
            ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({language}));
            ASSERT_FALSE(platform::LocaleSettings::current().setTimeZoneId(zone));
        });
    }

    // The engine's shipped rule files on the database and storage servers, as the executable loads them.
    void loadChatRules() {
        const auto folder = platform::StringTables::resourcesFolder() / "rules";
        const auto ruleFile = [&](const std::string& name) {
            auto contents = platform::readFile(folder / name);
            EXPECT_TRUE(contents) << name;
            return std::vector<platform::cloud::RuleFile>{
                {name, nlohmann::json::parse(contents ? platform::textOf(*contents) : std::string("{}"))}};
        };
        auto& worldRef = world.world();
        ASSERT_FALSE(worldRef.shared<platform::cloud::DatabaseServer>().setRules(ruleFile("chat_engine.database.rules.json")));
        ASSERT_FALSE(worldRef.shared<platform::cloud::StorageServer>().setRules(ruleFile("chat_engine.storage.rules.json")));
    }

    // Signs device's authentication client in as uid (a custom token), so it has identity tokens.
    void signIn(platform::Device& device, const std::string& uid) {
        auto& auth = world.world().shared<platform::cloud::AuthServer>();
        const std::string token = *auth.mintCustomToken(uid).value;
        bool done = false;
        onMain(device, [&] {
            device.shared<platform::cloud::AuthClient>().signInWithCustomToken(
                token, [&done](const platform::Result<platform::cloud::AuthUser>& user) {
                    EXPECT_TRUE(user.ok()) << user.error->text();
                    done = true;
                });
        });
        world.drain();
        ASSERT_TRUE(done);
    }

    // Serves body with status at every address below "https://pictures.test/", counting the requests.
    struct Served {
        int status = 200;
        platform::Bytes body;
        std::atomic<int> requests{0};
    };
    std::shared_ptr<Served> servePictures() {
        auto served = std::make_shared<Served>();
        pictures_ = world.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
            "https://pictures.test", [served](const platform::net::UrlRequest&, platform::net::UrlReply reply) {
                ++served->requests;
                reply({.status = served->status, .body = served->body});
            });
        return served;
    }

    // A PNG of width × height pixels of one colour.
    static platform::Bytes pngOf(int width, int height, platform::media::Rgba fill = {200, 30, 30, 255}) {
        return *platform::media::Image(width, height, fill).encodePng().value;
    }

private:
    int bundles_ = 0;
    platform::Subscription pictures_;
};

// A property list of a dict with body as its entries.
inline std::string plistDict(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "\n</dict>\n</plist>\n";
}

}  // namespace tandivo::chat::test
