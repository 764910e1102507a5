/*
 * Gives each orientation one bit, so that a set of them fits in one integer.
 */
#pragma once
// Device orientations and the sets of them a window may take.
#include <cstdint>

namespace platform::ui {

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

using OrientationMask = uint32_t;
// The enumerator's position picks the bit: LandscapeLeft is 2, giving 4. Reordering the enum
// changes all masks; kAllButUpsideDown is 1 + 4 + 8 = 13.
inline constexpr OrientationMask maskOf(Orientation o) { return 1u << static_cast<uint32_t>(o); }
inline constexpr OrientationMask kPortraitOnly = maskOf(Orientation::Portrait);
inline constexpr OrientationMask kAllButUpsideDown =
    maskOf(Orientation::Portrait) | maskOf(Orientation::LandscapeLeft) | maskOf(Orientation::LandscapeRight);

inline constexpr bool isLandscape(Orientation o) {
    return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight;
}

}  // namespace platform::ui
