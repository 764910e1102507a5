/*
 * Translates text between UTF-8 and UTF-16 by way of whole code points, and moves indexes off the
 * middle of surrogate pairs. Reading UTF-8 goes through decodeUtf8, which replaces bad input and
 * always advances, so the loop in codePoints ends. Writing UTF-8 goes through fromCodePoint, after
 * toUtf8 has joined pairs and replaced lone halves.
 */
#include "platform/ui/utf16.h"

#include <algorithm>

namespace platform::ui::utf16 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at i and moves i past it.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this sequence length. Longer spellings of smaller values are
    // rejected: C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
            // The byte that broke the sequence is not consumed, so it is decoded afresh: E2 82 41
            // gives U+FFFD and then "A".
            i = k;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

}  // namespace

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out.push_back(decodeUtf8(utf8, i));
    return out;
}

std::u16string fromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (char32_t cp : codePoints(utf8)) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper bits, 0x3D, make D83D and the lower ten, 0x200,
            // make DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Picks the length by magnitude and does not validate, so callers pass a real code point. U+20AC
// takes three bytes: E2 82 AC.
std::string fromCodePoint(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        char32_t cp = unit;
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Reverses the split in fromUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i then skips the low half.
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            cp = kReplacement;
        }
        out += fromCodePoint(cp);
    }
    return out;
}

TextRange wholeCodePoints(std::u16string_view text, TextRange range) {
    size_t begin = std::min(range.location, text.size());
    // Capping the length first keeps a huge one from wrapping the sum. If a huge location still
    // wraps it, the next line raises end to begin, giving an empty range.
    size_t end = std::min(range.location + std::min(range.length, text.size()), text.size());
    end = std::max(end, begin);
    const auto splitsPair = [&](size_t at) {
        return at > 0 && at < text.size() && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1]);
    };
    if (splitsPair(begin)) --begin;
    // A caret inside a pair moves before it; a selection grows to take the whole pair.
    if (range.length == 0) return {begin, 0};
    if (splitsPair(end)) ++end;
    return {begin, end - begin};
}

size_t previousCodePointStart(std::u16string_view text, size_t index) {
    index = std::min(index, text.size());
    if (index == 0) return 0;
    // An index in the middle of a pair has the high half just before it, so stepping back one also
    // lands on the pair's start.
    if (index >= 2 && isLowSurrogate(text[index - 1]) && isHighSurrogate(text[index - 2])) return index - 2;
    return index - 1;
}

}  // namespace platform::ui::utf16
