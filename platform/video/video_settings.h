#pragma once
// Reading the video services' World settings: a positive whole number, or the fallback (logged) when the
// setting holds anything else; the project key. Any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class World;
}

namespace platform::video {

// The whole decimal number text spells, with nothing around it; nullopt otherwise.
std::optional<int64_t> decimal(const std::string& text);

// The setting under key as a positive number; fallback when unset, or (logged) when not a positive number.
int64_t positiveSetting(const World& world, const std::string& key, int64_t fallback);

// The video service's project key, "video.project_key": what the hub admits and what a screen joins with.
std::string projectKeySetting(const World& world);

}  // namespace platform::video
