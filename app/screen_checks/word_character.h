#pragma once
// What the screen checks take for a character of a word, in every check that reads words: a letter or a
// digit of any script.
#include <unicode/uchar.h>

namespace tandivo::screen_checks {

inline bool isWordCharacter(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }

}  // namespace tandivo::screen_checks
