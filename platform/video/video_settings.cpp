/*
 * Parses whole numbers strictly and reads the project key setting with its default.
 */
#include "platform/video/video_settings.h"

#include <charconv>

#include "platform/runtime/world.h"

namespace platform::video {
namespace {

constexpr const char* kDefaultProjectKey = "81937164";

}  // namespace

std::optional<int64_t> decimal(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first foreign character, so "12a" leaves end short of the text and is
    // refused; a number beyond 64 bits sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string projectKeySetting(const World& world) { return world.setting("video.project_key", kDefaultProjectKey); }

}  // namespace platform::video
