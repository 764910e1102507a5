/*
 * Scans the text once from left to right for addresses. Where a word may start, a known scheme is
 * matched, the candidate is extended to the next ending character, closing punctuation is trimmed,
 * and the rest is checked by the rules of its scheme. Positions count UTF-16 units, while the
 * address itself is returned as UTF-8. isOpenable() runs the same scan, so both agree on what an
 * address is.
 */
#include "platform/ui/link_detector.h"

#include <array>

#include "platform/ui/utf16.h"

namespace platform::ui {

namespace {

// validBody() tells these apart by a final slash and then by length, so a scheme added here needs
// a matching rule there.
constexpr std::array<std::string_view, 4> kSchemes{"https://", "http://", "mailto:", "tel:"};

bool isAsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool endsAddress(char16_t c) {
    return c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000 || c == u'<' ||
           c == u'>' || c == u'"';
}

// An address starts a word: "xhttp://" or "javascript:http://" hold none.
bool opensWord(std::u16string_view text, size_t at) {
    if (at == 0) return true;
    const char16_t before = text[at - 1];
    return endsAddress(before) || before == u'(' || before == u'[' || before == u'\'';
}

bool isClosingPunctuation(char16_t c) { return std::u16string_view(u".,;:!?'\")]}").find(c) != std::u16string_view::npos; }

size_t schemeLength(std::u16string_view rest) {
    for (std::string_view scheme : kSchemes) {
        if (rest.size() < scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            char16_t c = rest[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            same = c == static_cast<char16_t>(scheme[i]);
        }
        if (same) return scheme.size();
    }
    return 0;
}

bool validBody(std::u16string_view scheme, std::u16string_view body) {
    if (body.empty()) return false;
    if (scheme.back() == u'/') return isAsciiAlnum(body.front());  // a host
    if (scheme.size() == 7) {  // mailto:
        const size_t at = body.find(u'@');
        return at != std::u16string_view::npos && at > 0 && at + 1 < body.size();
    }
    // At least one digit is needed: "+1-2" passes, "+-" does not.
    bool digit = false;  // tel:
    for (char16_t c : body) {
        if (c >= u'0' && c <= u'9') digit = true;
        else if (std::u16string_view(u"+-().").find(c) == std::u16string_view::npos) return false;
    }
    return digit;
}

}  // namespace

std::vector<DetectedLink> LinkDetector::detect(std::u16string_view text) {
    std::vector<DetectedLink> links;
    size_t i = 0;
    while (i < text.size()) {
        const size_t scheme = opensWord(text, i) ? schemeLength(text.substr(i)) : 0;
        if (scheme == 0) {
            ++i;
            continue;
        }
        size_t end = i + scheme;
        while (end < text.size() && !endsAddress(text[end])) ++end;
        while (end > i + scheme && isClosingPunctuation(text[end - 1])) --end;
        if (validBody(text.substr(i, scheme), text.substr(i + scheme, end - i - scheme))) {
            links.push_back({{i, end - i}, utf16::toUtf8(text.substr(i, end - i))});
        }
        // A refused candidate is skipped whole as well.
        i = std::max(end, i + 1);
    }
    return links;
}

bool LinkDetector::isOpenable(std::string_view address) {
    const std::u16string units = utf16::fromUtf8(address);
    const auto links = detect(units);
    // The range must cover everything, so a trailing space or full stop makes the answer false.
    return links.size() == 1 && links.front().range == TextRange{0, units.size()};
}

}  // namespace platform::ui
