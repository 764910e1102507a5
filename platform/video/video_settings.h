#pragma once
// Reading the video services' numeric World settings: a positive whole number, or the fallback (logged)
// when the setting holds anything else. Any thread.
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

}  // namespace platform::video
