#pragma once
// A colour as four components from 0 to 1 (straight alpha). Plain value, any thread.
#include <cstdint>

namespace platform::ui {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
    bool operator==(const Color&) const = default;

    // From 0xRRGGBB, opaque.
    static constexpr Color rgb(uint32_t hex) {
        return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, 1.0};
    }
    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // The tint of controls when nothing up the tree sets one.
    static constexpr Color systemBlue() { return {0, 122 / 255.0, 1, 1}; }
};

}  // namespace platform::ui
