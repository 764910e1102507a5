// The tandivo executable: one threaded World on the embedded default (a data folder on disk) and one
// Device, the installation of the application on it. It starts the data layer as the application does at
// launch, logs the last member in again when the Device's log-in record says so, reports what it did and
// stops after a bounded wait. With --screens [folder] it plays the screens walk instead, on a World of
// its own (see screens_walk.h).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/screens_walk.h"
#include "app/video_session_constants.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "users/MyTD_Login_Manager.h"

namespace {

// The chat engine's tenant as shipped: the backend keeps its contacts.
constexpr const char* kChatTenant = "chat";

// How long the log-in start may take before the process stops without it.
constexpr int64_t kStartWaitMs = 10'000;

std::filesystem::path dataFolder() {
    if (const char* folder = std::getenv("TANDIVO_DATA"); folder && *folder) return folder;
    return std::filesystem::current_path() / "tandivo-data";
}

// The log-in and the log-in start, on the main queue, when the log-in record says auto-login; answers what
// happened.
std::string autoLoginAndStart(platform::World& world, platform::Device& device) {
    using namespace tandivo;
    enum class Step { Waiting, NoAutoLogin, Started, Finished };
    // Shared with the queued work, which may still answer after the wait gave up.
    struct State {
        std::atomic<Step> step{Step::Waiting};
        std::optional<platform::Error> failure;  // written before step becomes Finished
    };
    auto state = std::make_shared<State>();
    device.mainQueue().async([state] {
        if (!MyTandivo::loginManager().autoLogin()) return state->step.store(Step::NoAutoLogin);
        state->step = Step::Started;
        MyTandivo::dataManager().initializeProfileJustLoggedIn([state](const std::optional<platform::Error>& error) {
            state->failure = error;
            state->step = Step::Finished;
        });
    });
    const auto ended = [state] { return state->step.load() == Step::NoAutoLogin || state->step.load() == Step::Finished; };
    const bool done = world.waitFor(ended, kStartWaitMs);
    if (state->step.load() == Step::NoAutoLogin) return "no auto-login: the member logs in by hand";
    if (!done) return "auto-login; the log-in start did not finish in time";
    const std::string who = "logged in as " + MyTandivo::loginManager().getUserLoggedId().value_or("");
    const auto& failure = state->failure;
    return failure ? who + "; the log-in start failed: " + failure->text() : who + "; the log-in start completed";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--screens") {
        return tandivo::app::runScreensWalk(argc > 2 ? argv[2] : "build/screens");
    }
    platform::WorldOptions options;
    options.dataFolder = std::filesystem::absolute(dataFolder());
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings["database.storage"] = "disk";  // the embedded default keeps its cloud in the data folder
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    std::printf("tandivo: data folder %s\n", world->dataFolder().c_str());
    std::printf("tandivo: device \"%s\" keeps its data in %s\n", device->name().c_str(), device->dataFolder().c_str());
    if (auto error = tandivo::MyTD_CloudRules::loadRules(*world)) {
        std::printf("tandivo: the cloud rules did not load: %s\n", error->text().c_str());
        return 1;
    }
    std::printf("tandivo: cloud rules loaded for the database and the storage\n");
    std::printf("tandivo: %s\n", tandivo::app::publishVideoSessionConstants(*world).c_str());
    // Before the data layer: the chat engine reads the backend's address when it is configured.
    const auto chatBackend = world->shared<platform::chat_backend::ChatBackendService>().address();
    if (!chatBackend.ok()) {
        std::printf("tandivo: the chat backend did not start: %s\n", chatBackend.error->text().c_str());
        return 1;
    }
    std::printf("tandivo: chat backend answers at %s\n", chatBackend.value->c_str());
    const auto contacts = world->shared<platform::chat_backend::ChatBackendService>().keepContacts(kChatTenant);
    if (!contacts.ok()) {
        std::printf("tandivo: the chat contacts are not kept: %s\n", contacts.error->text().c_str());
        return 1;
    }
    std::printf("tandivo: chat contacts kept for every account (%d written)\n", *contacts.value);
    tandivo::MyTandivo::configure();
    std::printf("tandivo: data layer configured\n");
    // The root screen's start of the unread counters, until the screens exist.
    const auto unread = tandivo::MyTandivo::dataManager().unreadMessageManager();
    unread->initialize();
    std::printf("tandivo: %s\n", autoLoginAndStart(*world, *device).c_str());
    world->drain();
    std::printf("tandivo: badges: total %lld (news %lld, public unread %lld, private unread %lld)\n",
                static_cast<long long>(unread->getTotalBadge()), static_cast<long long>(unread->getNewsBadge()),
                static_cast<long long>(unread->getUnreadMessages_PublicConversations()),
                static_cast<long long>(unread->getUnreadMessages_PrivateConversations()));
    std::printf("tandivo: stopped cleanly\n");
    return 0;
}
