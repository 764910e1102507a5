/*
 * Stands in for sound playback by writing to a log held by the current Device: create adds a path
 * once the file is found, and play adds it again for each call.
 */
#include "platform/ui/system_sound.h"

#include "platform/runtime/device.h"

namespace platform::ui {
namespace {

// The Device's record of sounds.
struct SoundLog {
    std::vector<std::filesystem::path> made;
    std::vector<std::filesystem::path> played;
};

}  // namespace

Result<std::shared_ptr<SystemSound>> SystemSound::create(const std::filesystem::path& path) {
    assertMainQueue("SystemSound::create");
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so a missing
    // path and a directory both end in the failure below.
    if (!std::filesystem::is_regular_file(path, error)) {
        return Result<std::shared_ptr<SystemSound>>::failure(Error{"platform.ui.sound", 1, "no sound file at " + path.string()});
    }
    Device::current().shared<SoundLog>().made.push_back(path);
    return Result<std::shared_ptr<SystemSound>>::success(std::make_shared<SystemSound>(path));
}

void SystemSound::play() {
    assertMainQueue("SystemSound::play");
    Device::current().shared<SoundLog>().played.push_back(path_);
}

// Returns a copy, so a list already taken does not grow with later sounds.
std::vector<std::filesystem::path> SystemSound::made() { return Device::current().shared<SoundLog>().made; }

std::vector<std::filesystem::path> SystemSound::played() { return Device::current().shared<SoundLog>().played; }

}  // namespace platform::ui
