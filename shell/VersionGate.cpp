/*
 * Reads the published version number once and races the answer against a timer. Both paths end in
 * PendingCheck::finish on the main queue, where the first to arrive calls the completion and the
 * other finds it empty, so no lock is needed. The dialog is a separate entry point that check does
 * not open itself.
 */
#include "shell/VersionGate.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/timer.h"

namespace tandivo {
namespace {

constexpr const char* kDownloadLinkConstant = "APP_DOWNLOAD_LINK_IOS";

// One check in flight: whichever of the answer and the time-out comes first completes it. The timer is
// held weakly so that nothing keeps a cycle once the queue lets the timer go.
struct PendingCheck {
    // Doubles as the flag of the check: empty means already answered.
    std::function<void(VersionGate::Outcome)> completion;
    std::weak_ptr<platform::ui::Timer> timeout;

    void finish(VersionGate::Outcome outcome) {
        if (!completion) return;
        // Moved out and cleared before the call, so a finish reached from inside the completion
        // returns at once. The explicit nullptr matters, as a moved-from std::function need not be
        // empty.
        auto done = std::move(completion);
        completion = nullptr;
        if (auto timer = timeout.lock()) timer->invalidate();
        done(outcome);
    }
};

}  // namespace

VersionGate::Outcome VersionGate::outcomeOf(const std::optional<nlohmann::json>& value) {
    // A float such as 106.0 or a string "106" fails here. Of whole numbers, -1 gives Maintenance,
    // 105 Allowed and 106 TooOld.
    if (!value || !value->is_number_integer()) return Outcome::Failed;
    const int64_t published = value->get<int64_t>();
    if (published < 0) return Outcome::Maintenance;
    if (published > kBuildVersion) return Outcome::TooOld;
    return Outcome::Allowed;
}

void VersionGate::check(std::function<void(Outcome)> completion) {
    platform::assertMainQueue("VersionGate::check");
    auto pending = std::make_shared<PendingCheck>();
    pending->completion = std::move(completion);
    // Scheduled before the request starts, so any answer finds a timer to cancel.
    pending->timeout = platform::ui::Timer::schedule(kTimeoutMs, false,
                                                     [pending](platform::ui::Timer&) { pending->finish(Outcome::Failed); });
    // Taken here because the answer arrives on another queue. Held weakly, so a late answer does
    // not keep the Device alive and is dropped once it is gone.
    std::weak_ptr<platform::Device> device = platform::Device::current().shared_from_this();
    MyTandivo::networkManager().checkVersion(
        [pending, device](const std::optional<nlohmann::json>& value, const std::optional<platform::Error>& error) {
            // The answer comes on a background queue; the screens that wait for it live on the main one.
            const Outcome outcome = error ? Outcome::Failed : outcomeOf(value);
            if (auto phone = device.lock()) phone->mainQueue().async([pending, outcome] { pending->finish(outcome); });
        });
}

void VersionGate::createDownloadNewVersion(platform::ui::ViewController& presenter) {
    using platform::localizedString;
    using platform::ui::AlertAction;
    auto dialog = platform::ui::ViewController::create<platform::ui::AlertController>(
        localizedString("strlocAlertErrorTitle"), localizedString("strloc_error_app_version_old"),
        platform::ui::AlertController::Style::Alert);
    dialog->addAction({"OK", AlertAction::Style::Default, [] {
                           // Looked up at the tap, not when the dialog is built, so a link stored
                           // in the meantime is used.
                           auto constants = MyTandivo::dataManager().constantsManager();
                           const auto link = constants ? constants->getConstant(kDownloadLinkConstant) : std::nullopt;
                           if (link) platform::ui::Application::current().openURL(link->details.value);
                       }});
    dialog->view()->setTintColor(platform::ui::Color::systemBlue());
    presenter.present(dialog, true);
}

}  // namespace tandivo
