#pragma once
// A font as the screens ask for it: a point size, a weight and a slant. Every font is drawn and measured as
// DejaVu Sans Mono (bold: its bold face; italic: its oblique face; medium: the regular face), all with the
// same advances, so text sizes can be computed by hand. Plain value, any thread.
#include <string_view>

namespace platform::ui {

struct Font {
    double size = 17;
    bool bold = false;
    bool italic = false;
    // Asked for as medium weight; drawn with the regular face, which has no medium.
    bool medium = false;
    bool operator==(const Font&) const = default;

    // Every weight and slant keeps the one family, as the system font does.
    static constexpr std::string_view kFamilyName = "DejaVu Sans Mono";
    std::string_view familyName() const { return kFamilyName; }
    // The same weight and slant at another size.
    constexpr Font withSize(double pointSize) const {
        Font font = *this;
        font.size = pointSize;
        return font;
    }

    static constexpr Font system(double pointSize) { return {pointSize, false}; }
    static constexpr Font boldSystem(double pointSize) { return {pointSize, true}; }
    static constexpr Font italicSystem(double pointSize) { return {pointSize, false, true}; }
    static constexpr Font mediumSystem(double pointSize) { return {pointSize, false, false, true}; }
};

}  // namespace platform::ui
