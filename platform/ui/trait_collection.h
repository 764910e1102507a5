#pragma once
// The traits a screen lays out for: how much room there is, told as size classes. A phone turned sideways
// has little height (a compact vertical size class); upright, or on a tablet, it is regular. Plain value.

namespace platform::ui {

enum class SizeClass { Compact, Regular };

struct TraitCollection {
    SizeClass verticalSizeClass = SizeClass::Regular;
    bool operator==(const TraitCollection&) const = default;
};

}  // namespace platform::ui
