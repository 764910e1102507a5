#pragma once
// A keyed animation of one layer property ("transform.rotation", "opacity", ...) from one value to another,
// as a view keeps it under its key until it is removed. The toolkit records it and never runs it: what a
// screen relies on is that it is there, and the end state it set itself. Plain value.
#include <cstdint>
#include <limits>
#include <string>

namespace platform::ui {

struct LayerAnimation {
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    std::string keyPath;
    double fromValue = 0;
    double toValue = 0;
    int64_t durationMs = 0;
    bool autoreverses = false;
    // How many times it plays; kForever for an endless one.
    double repeatCount = 1;

    bool operator==(const LayerAnimation&) const = default;
};

// A scale about the view's centre, as a transform on its layer. Recorded on the view; snapshots draw the
// view untransformed.
struct ScaleTransform {
    double sx = 1;
    double sy = 1;

    bool operator==(const ScaleTransform&) const = default;
};

}  // namespace platform::ui
