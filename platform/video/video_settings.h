#pragma once
// Reading the video services' World settings and requests: a whole decimal number, the project key. Any
// thread.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class World;
}

namespace platform::video {

// The whole decimal number text spells, with nothing around it; nullopt otherwise.
std::optional<int64_t> decimal(const std::string& text);

// The video service's project key, "video.project_key": what the hub admits and what a screen joins with.
std::string projectKeySetting(const World& world);

}  // namespace platform::video
