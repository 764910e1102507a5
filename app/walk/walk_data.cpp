#include "app/walk/walk_data.h"

#include <atomic>

#include "platform/ui/utf16.h"

namespace tandivo::app {
namespace {

std::atomic<WalkLength> chosen{WalkLength::Plain};

// The first name takes the characters the space and the last name leave.
constexpr size_t kLastNameLength = 30;
constexpr size_t kFirstNameLength = WalkLongLength::kFullName - 1 - kLastNameLength;

// text, a space and text again, over and over, as long as fits(result) holds: each character added while
// the longer text still fits. A cut that would end in the space between two repeats ends in the first
// character of the next instead, so the length is reached exactly.
template <class Fits>
std::string repeated(const std::string& text, Fits fits) {
    const std::u32string points = platform::ui::utf16::codePoints(text + " ");
    if (points.size() < 2) return text;
    std::string made = text;
    for (size_t i = points.size() - 1;; ++i) {
        const char32_t next = points[i % points.size()];
        std::string longer = made + platform::ui::utf16::fromCodePoint(next == U' ' && !fits(made + "  ") ? points[0] : next);
        if (!fits(longer)) break;
        made = std::move(longer);
    }
    return made;
}

size_t characters(const std::string& text) { return platform::ui::utf16::codePoints(text).size(); }

}  // namespace

void setWalkLength(WalkLength length) { chosen = length; }

WalkLength walkLength() { return chosen; }

std::string walkText(const std::string& text, size_t length) {
    if (walkLength() == WalkLength::Plain) return text;
    return repeated(text, [length](const std::string& longer) { return characters(longer) <= length; });
}

std::string walkTextBytes(const std::string& text, size_t bytes) {
    if (walkLength() == WalkLength::Plain) return text;
    return repeated(text, [bytes](const std::string& longer) { return longer.size() <= bytes; });
}

std::string walkFirstName(const std::string& first) { return walkText(first, kFirstNameLength); }

std::string walkLastName(const std::string& last) { return walkText(last, kLastNameLength); }

std::string walkFileName(const std::string& stem, const std::string& extension) {
    std::string name = walkText(stem, WalkLongLength::kFileName - characters(extension));
    // Spaces joined, in both walks: a file name is one word to the eye.
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name + extension;
}

std::string walkAddress(const std::string& address) {
    if (walkLength() == WalkLength::Plain) return address;
    std::string made = address + (address.back() == '/' ? "" : "/");
    for (size_t part = 1; made.size() < WalkLongLength::kAddress; ++part) made += "pagina" + std::to_string(part) + "/";
    made.resize(WalkLongLength::kAddress);
    return made;
}

}  // namespace tandivo::app
