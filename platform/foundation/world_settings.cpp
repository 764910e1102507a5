/*
 * Parses a World setting's text with std::from_chars and answers the caller's fallback for
 * whatever does not pass.
 */
#include "platform/foundation/world_settings.h"

#include <charconv>

#include "platform/foundation/log.h"
#include "platform/runtime/world.h"

namespace platform {

int64_t positiveSetting(const World& world, const std::string& key, int64_t fallback) {
    const std::string text = world.setting(key);
    if (text.empty()) return fallback;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end refuses trailing text: "12x" parses as 12 but stops at the x.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        systemLog("World: setting " + key + " is not a positive number; using " + std::to_string(fallback));
        return fallback;
    }
    return value;
}

}  // namespace platform
