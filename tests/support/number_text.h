#pragma once
// A number as the fixtures write it into texts they compare or hand on: the shortest of plain and
// exponent form ("%g"), so 375 reads "375" and 0.5 reads "0.5".
#include <cstdio>
#include <string>

namespace tandivo::test {

inline std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace tandivo::test
