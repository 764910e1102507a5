// Puts into the data folder given (as TANDIVO_DATA names it for the tandivo executable) what a member's use
// leaves there beyond a bare start: an account signed up and its session saved on the phone, a snapshot of
// the database beside its log, the phone's offline requests and its cache, its push registration and its
// user defaults. Through the same services and folder layout as the executable, so the files are the ones
// it keeps. Exits non-zero when a step fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/client.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "used_data_folder: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: used_data_folder <data folder>");
    platform::WorldOptions options;
    options.dataFolder = std::filesystem::absolute(argv[1]);
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "8"}};
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    bool signedUp = false;
    device->shared<platform::cloud::AuthClient>().signUp("ana@example.com", "Pass-word-1234",
                                                         [&](const auto& answer) { signedUp = answer.ok(); });
    world->drain();
    if (!signedUp) return fail("the sign-up failed");

    // Enough answered requests for the journal to be folded into the list, and writes past a snapshot.
    auto database = platform::cloud::Database::of(*device);
    if (auto error = database.setPersistenceEnabled(true)) return fail("persistence: " + error->text());
    for (int i = 0; i < 150; ++i) database.reference("notes/n" + std::to_string(i)).setValue(nlohmann::json{{"text", "note"}});
    world->drain();

    std::string failure;
    auto& push = device->shared<platform::cloud::PushClient>();
    push.requestPermission([](bool) {});
    push.subscribe("news", [&](const platform::OptionalError& error) {
        if (error) failure = "subscribe: " + error->text();
    });
    world->drain();
    if (!failure.empty()) return fail(failure);
    device->shared<platform::UserDefaults>().setString("used", "yes");

    // Still waiting for the network when the phone stops.
    world->setReachable(*device, false);
    database.reference("notes/offline").setValue(nlohmann::json{{"text", "written offline"}});
    world->drain();
    return 0;
}
