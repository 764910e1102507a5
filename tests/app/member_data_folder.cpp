// Leaves in the data folder given (as TANDIVO_DATA names it for the tandivo executable) a member the cloud
// knows, remembered by the phone for an automatic log-in at its next start: the community's minimum version
// published (the second argument, so that a folder may hold one this build is too old for), the member
// registered and logged in through the application's log-in manager, as the registration and log-in screens
// do, and the start after the log-in run; with --session-gone, the authentication service's session then
// ended behind the log-in record's back. On a World keeping its cloud in the folder as the executable's does,
// its rules loaded; the first opening's download is left to the next start. Exits non-zero when a step fails.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "users/MyTD_Login_Manager.h"

namespace {

constexpr const char* kEmail = "ana@example.com";
constexpr const char* kPassword = "Pass-word-1234";

int fail(const std::string& what) {
    std::fprintf(stderr, "member_data_folder: %s\n", what.c_str());
    return 1;
}

int leaveMember(const std::filesystem::path& folder, int minimumVersion, bool sessionGone) {
    platform::WorldOptions options;
    options.dataFolder = folder;
    options.settings["database.storage"] = "disk";
    // Deterministic, so that no order of the threads changes what the log-in start writes; on the clock's
    // time, so that the executable's later run, on the system's time, finds the session as recent as it is.
    options.startTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
    auto world = platform::World::create(options);
    if (auto error = tandivo::MyTD_CloudRules::loadRules(*world)) return fail("rules: " + error->text());
    const std::string version = std::string(tandivo::kEnvironmentRootName) + "/public/APP_MIN_VERSION_ALLOWED";
    if (auto error = world->shared<platform::cloud::DatabaseServer>().setValue(version, minimumVersion)) {
        return fail("minimum version: " + error->text());
    }
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    std::optional<std::string> problem;
    const auto step = [&](const char* name, const auto& start) {
        if (problem) return;
        bool answered = false;
        device->runAsMain([&] {
            start([&, name](const std::optional<platform::Error>& error) {
                if (error) problem = std::string(name) + ": " + error->text();
                answered = true;
            });
        });
        world->drain();
        if (!answered && !problem) problem = std::string(name) + ": no answer";
    };
    device->runAsMain([] { tandivo::MyTandivo::configure(); });
    step("registration", [](const auto& done) {
        tandivo::MyTandivo::loginManager().registerNewUser(
            "Ana", "Rossi", kEmail, kPassword, "Torino", "Ospedale", "GENERIC_ID",
            [done](const auto&, const std::optional<platform::Error>& error) { done(error); });
    });
    step("log-in", [](const auto& done) { tandivo::MyTandivo::loginManager().login(kEmail, kPassword, done); });
    step("start after the log-in", [](const auto& done) {
        tandivo::MyTandivo::dataManager().initializeProfileJustLoggedIn(done);
    });
    if (problem) return fail(*problem);
    // The authentication service's session gone, as when it expired, while the log-in record still says
    // auto-login: the next start has no session to log the member in with.
    if (sessionGone) {
        if (auto error = device->shared<platform::cloud::AuthClient>().signOut()) return fail("sign-out: " + error->text());
        world->drain();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool sessionGone = argc == 4 && std::string_view(argv[3]) == "--session-gone";
    if (argc != 3 && !sessionGone) return fail("usage: member_data_folder <data folder> <minimum version> [--session-gone]");
    const std::string_view text = argv[2];
    int minimumVersion = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minimumVersion);
    if (error != std::errc() || end != text.data() + text.size()) return fail("not a version: " + std::string(text));
    return leaveMember(std::filesystem::absolute(argv[1]), minimumVersion, sessionGone);
}
