#pragma once
// Conversions between UTF-8 (how the application keeps text) and UTF-16 (how text inputs count and edit
// it), and the code-point boundaries that keep surrogate pairs whole. Pure functions, any thread.
#include <string>
#include <string_view>

#include "platform/ui/text_range.h"

namespace platform::ui::utf16 {

// Malformed input never fails: each bad sequence or lone surrogate becomes U+FFFD.
std::u16string fromUtf8(std::string_view utf8);
std::string toUtf8(std::u16string_view text);
std::u32string codePoints(std::string_view utf8);
std::string fromCodePoint(char32_t codePoint);

inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The range clamped to the text, its ends moved off the middle of surrogate pairs: a caret moves before the
// pair, a selection grows to take the whole pair.
TextRange wholeCodePoints(std::u16string_view text, TextRange range);
// The start of the code point that ends at index (index - 2 for a pair, else index - 1); 0 stays 0.
size_t previousCodePointStart(std::u16string_view text, size_t index);

}  // namespace platform::ui::utf16
