#pragma once
// The World's deployment settings read as numbers by the services that start from them. Any thread.
#include <cstdint>
#include <string>

namespace platform {

class World;

// The setting under key as a positive whole number; fallback when unset, or (logged) when it holds
// anything else.
int64_t positiveSetting(const World& world, const std::string& key, int64_t fallback);

}  // namespace platform
