#include "app/application_launch.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/data_folder_owner.h"
#include "app/kept_file_places.h"
#include "app/settled_top_screen.h"
#include "app/sponsor_document.h"
#include "app/stop_signals.h"
#include "app/video_session_constants.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Data_Manager.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/stop_request.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/timer.h"
#include "shell/MyAppDelegate.h"
#include "users/MyTD_Users_NameBackfill.h"

namespace tandivo::app {
namespace {

// The chat engine's tenant as shipped: the backend keeps its contacts.
constexpr const char* kChatTenant = "chat";

// How often the screens are looked at while the launch (its launch screen, an automatic log-in and start)
// settles; the first look comes this long after the root is made, so a limit of 0 never sees it settle.
constexpr int64_t kSettlePollMs = 200;

// The status of a run whose launch did not settle within its limit.
constexpr int kUnsettledStatus = 3;

std::filesystem::path dataFolder() {
    if (const char* folder = std::getenv("TANDIVO_DATA"); folder && *folder) return folder;
    return std::filesystem::current_path() / "tandivo-data";
}

// What a launch came to: the screen on top once it settled, or why it did not.
struct LaunchOutcome {
    std::string top;
    bool unsettled = false;  // the limit passed first
};

// Launches the application as the phone does and answers what shows on top once it has settled within
// limitMs, or that a stop came first.
LaunchOutcome launch(platform::World& world, platform::Device& device, tandivo::app::StopSignals& stop, int64_t limitMs) {
    using namespace tandivo;
    // Shared with the queued work, which may still answer after the wait gave up.
    struct State {
        std::atomic<bool> settled{false};
        std::string top;  // written before settled
    };
    auto state = std::make_shared<State>();
    device.mainQueue().async([state] {
        platform::passStopPoint("the launch begun");
        auto delegate = MyAppDelegate::instance();
        delegate->applicationDidFinishLaunchingWithOptions([state, weak = std::weak_ptr<MyAppDelegate>(delegate)] {
            platform::passStopPoint("the root made under the log-in screen");
            auto looked = std::make_shared<bool>(false);
            platform::ui::Timer::schedule(kSettlePollMs, true, [state, weak, looked](platform::ui::Timer& timer) {
                if (!std::exchange(*looked, true)) platform::passStopPoint("the first look at the screens");
                const auto shown = weak.lock();
                const std::string top = shown ? settledTopScreen(*shown) : "no application";
                if (top.empty()) return;
                timer.invalidate();
                state->top = top;
                state->settled = true;
                platform::passStopPoint("the launch settled");
            });
        });
    });
    // The settle timer wakes the wait at every look, so a stop or the limit is seen within one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    world.waitFor([&stop, state, deadline] {
        return state->settled.load() || stop.requested() != 0 || std::chrono::steady_clock::now() >= deadline;
    }, limitMs);
    if (state->settled) return {state->top};
    if (stop.requested()) return {"none, stopped before the launch settled"};
    return {"the launch did not settle in time", true};
}

// The badges of the counters the root started, once the launch has settled; none when the launch stopped
// before it started them. Read on the phone's main queue, as every reader of the data layer does.
void reportBadges(platform::World& world, platform::Device& device) {
    // Shared with the task, which may still run after the wait gave up.
    struct Report {
        std::atomic<bool> read{false};
        std::string line;  // written before read
    };
    auto report = std::make_shared<Report>();
    device.mainQueue().async([report] {
        auto* data = platform::Device::current().findShared<tandivo::MyTD_Data_Manager>();
        const auto unread = data ? data->unreadMessageManager() : nullptr;
        report->line = !unread ? std::string("none, the launch stopped before the unread counters started")
                               : "total " + std::to_string(unread->getTotalBadge()) + " (news " +
                                     std::to_string(unread->getNewsBadge()) + ", public unread " +
                                     std::to_string(unread->getUnreadMessages_PublicConversations()) +
                                     ", private unread " +
                                     std::to_string(unread->getUnreadMessages_PrivateConversations()) + ")";
        report->read = true;
    });
    if (!world.waitFor([report] { return report->read.load(); })) {
        std::fprintf(stderr, "tandivo: badges: not read, the phone's main queue did not answer\n");
        return;
    }
    std::printf("tandivo: badges: %s\n", report->line.c_str());
}

}  // namespace

int runApplicationLaunch(const CommandLine& line, StopSignals& stop) {
    const bool untilStopped = line.run == tandivo::app::CommandLine::Run::UntilStopped;
    // Each step before the launch passes a point; a stop asked by then leaves the later steps out, and what
    // was made goes as the run returns.
    const auto stoppedAfter = [&stop](const char* done) {
        platform::passStopPoint(done);
        const int signal = stop.requested();
        if (signal == 0) return false;
        std::printf("tandivo: stopping, asked by %s before the launch (after %s)\n", tandivo::app::StopSignals::name(signal), done);
        std::printf("tandivo: stopped cleanly\n");
        return true;
    };
    // A member waits for a stop no longer than a piece of the file being read, whatever its size.
    platform::endKeptReadsOnStop();
    // Refused at once, before anything is kept there: a World on a folder it cannot write would run on in
    // memory and lose the whole session, and a kept file it cannot read would be taken for a missing one.
    // The files are looked at first, since the write probe touches the folder.
    const std::filesystem::path folder = std::filesystem::absolute(dataFolder());
    auto problem = platform::checkKeptFolder(folder, tandivo::app::keptFilePlaces());
    if (!problem) problem = platform::checkWritableFolder(folder);
    // Held until the run returns, past the World's end: another run on the folder meanwhile would add to its
    // files as if they were its own. Before anything there changes.
    const DataFolderOwner owner(folder);
    if (!problem) problem = owner.refusal();
    if (problem) {
        std::fprintf(stderr, "tandivo: the data folder %s cannot be used: %s\n", folder.c_str(), problem->description.c_str());
        return 1;
    }
    // A run killed while it replaced a file left the temporary copy behind.
    if (const size_t leftovers = platform::removeReplaceLeftovers(folder)) {
        std::printf("tandivo: removed %zu leftover temporary files of an interrupted run\n", leftovers);
    }
    if (stoppedAfter("the data folder checked")) return 0;
    platform::WorldOptions options;
    options.dataFolder = folder;
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings["database.storage"] = "disk";  // the embedded default keeps its cloud in the data folder
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    std::printf("tandivo: data folder %s\n", world->dataFolder().c_str());
    std::printf("tandivo: device \"%s\" keeps its data in %s\n", device->name().c_str(), device->dataFolder().c_str());
    // The cloud's tree is read first: one that cannot be kept on disk serves nothing, and a launch on it would
    // show the phone an empty cloud. A stop that ended the read is no refusal: the run stops below.
    if (auto unkept = world->shared<platform::cloud::DatabaseServer>().unkept(); unkept && !stop.requested()) {
        std::fprintf(stderr, "tandivo: the cloud's database cannot be used: %s\n", unkept->description.c_str());
        return 1;
    }
    if (stoppedAfter("the World and the phone made")) return 0;
    if (auto error = tandivo::MyTD_CloudRules::loadRules(*world)) {
        std::fprintf(stderr, "tandivo: the cloud rules did not load: %s\n", error->text().c_str());
        return 1;
    }
    std::printf("tandivo: cloud rules loaded for the database and the storage\n");
    std::printf("tandivo: %s\n", tandivo::MyTD_Users_NameBackfill::holdUnheldNames(*world).c_str());
    if (stoppedAfter("the cloud rules loaded")) return 0;
    std::printf("tandivo: %s\n", tandivo::app::publishVideoSessionConstants(*world).c_str());
    std::printf("tandivo: %s\n", tandivo::app::publishSponsorDocument(*world).c_str());
    if (stoppedAfter("the video constants and the sponsor document published")) return 0;
    // Before the data layer: the chat engine reads the backend's address when it is configured.
    const auto chatBackend = world->shared<platform::chat_backend::ChatBackendService>().address();
    if (!chatBackend.ok()) {
        std::fprintf(stderr, "tandivo: the chat backend did not start: %s\n", chatBackend.error->text().c_str());
        return 1;
    }
    std::printf("tandivo: chat backend answers at %s\n", chatBackend.value->c_str());
    if (stoppedAfter("the chat backend started")) return 0;
    const auto contacts = world->shared<platform::chat_backend::ChatBackendService>().keepContacts(kChatTenant);
    if (!contacts.ok()) {
        std::fprintf(stderr, "tandivo: the chat contacts are not kept: %s\n", contacts.error->text().c_str());
        return 1;
    }
    std::printf("tandivo: chat contacts kept for every account (%d written)\n", *contacts.value);
    if (stoppedAfter("the chat contacts kept")) return 0;
    const LaunchOutcome launched = launch(*world, *device, stop, line.settleLimitMs);
    std::printf("tandivo: screen on top: %s\n", launched.top.c_str());
    platform::passStopPoint("the launch answered");
    if (untilStopped && !stop.requested()) {
        std::printf("tandivo: running until stopped (SIGINT or SIGTERM)\n");
        stop.wait();
    }
    const auto reportStop = [&stop] {
        if (const int signal = stop.requested()) std::printf("tandivo: stopping, asked by %s\n", tandivo::app::StopSignals::name(signal));
    };
    reportStop();
    const bool stopReported = stop.requested() != 0;
    world->drain();
    platform::passStopPoint("the queues drained");
    reportBadges(*world, *device);
    platform::passStopPoint("the badges reported");
    // One that came while the run was ending anyway is answered too.
    if (!stopReported) reportStop();
    std::printf("tandivo: stopped cleanly\n");
    return launched.unsettled ? kUnsettledStatus : 0;
}

}  // namespace tandivo::app
