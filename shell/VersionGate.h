#pragma once
// The published minimum version against this build: one read through the cloud core, answered on the
// main queue of the Device that asked. A read that has not answered within kTimeoutMs of World time
// counts as failed and its late answer is dropped, so an attempt never hangs behind the overlay. Also
// the new-version dialog. No state of its own; main queue only.
#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class VersionGate {
public:
    VersionGate() = delete;

    static constexpr int kBuildVersion = 105;
    static constexpr int64_t kTimeoutMs = 15000;

    enum class Outcome { Allowed, Maintenance, TooOld, Failed };

    // What a published value means for this build: below 0 maintenance, above kBuildVersion too old;
    // nothing, or anything but a whole number, is a failed read.
    static Outcome outcomeOf(const std::optional<nlohmann::json>& value);
    // Reads the value once and answers exactly once on this main queue.
    static void check(std::function<void(Outcome)> completion);
    // The new-version dialog over presenter: its "OK" opens the stored download address, or only closes
    // the dialog when that constant is not stored.
    static void createDownloadNewVersion(platform::ui::ViewController& presenter);
};

}  // namespace tandivo
