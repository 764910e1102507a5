#pragma once
// A font as the screens ask for it: a point size and a weight. Every font is drawn and measured as DejaVu
// Sans Mono (bold: DejaVu Sans Mono Bold, same advances), so text sizes can be computed by hand.
namespace platform::ui {

struct Font {
    double size = 17;
    bool bold = false;
    bool operator==(const Font&) const = default;

    static constexpr Font system(double pointSize) { return {pointSize, false}; }
    static constexpr Font boldSystem(double pointSize) { return {pointSize, true}; }
};

}  // namespace platform::ui
