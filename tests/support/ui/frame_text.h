#pragma once
// A frame as a person writes it down, "x y w h" to the hundredth of a point with no trailing zeros
// ("104 25.2 175 19.2"), so layout tests compare frames written out by hand without tripping over the last
// bit of a double.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/ui/geometry.h"

namespace tandivo::test {

inline std::string frameText(const platform::ui::Rect& frame) {
    std::string text;
    for (const double value : {frame.minX(), frame.minY(), frame.width(), frame.height()}) {
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", std::round(value * 100) / 100 + 0.0);
        std::string shown = number;
        while (shown.back() == '0') shown.pop_back();
        if (shown.back() == '.') shown.pop_back();
        if (shown == "-0") shown = "0";
        text += (text.empty() ? "" : " ") + shown;
    }
    return text;
}

}  // namespace tandivo::test
