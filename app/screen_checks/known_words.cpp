#include "app/screen_checks/known_words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/screen_checks/word_character.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/system_texts.h"
#include "platform/ui/utf16.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;
// Noon of 15 January 2026, UTC: twelve steps of 31 days from it land in twelve months, seven of a day in
// seven weekdays.
constexpr int64_t kMidJanuaryMs = 1768478400000;

// Whether c may stand inside a word: a word character or a joiner.
bool partOfWord(char32_t c) { return isWordCharacter(c) || c == U'-' || c == U'_'; }

// Whether c may end a printf placeholder: its conversion.
bool conversion(char c) { return std::string_view("@diuxXofFeEgGaAcsSp").find(c) != std::string_view::npos; }

// The length of the printf placeholder ("%@", "%d", "%1$@", "%ld", "%.1f") at the start of text, 0 when none
// stands there. Unlike a shown percentage ("50% di"), a placeholder takes no space before its conversion.
size_t placeholderLength(std::u32string_view text) {
    if (text.empty() || text[0] != U'%') return 0;
    size_t i = 1;
    while (i < text.size() && text[i] < 0x80 && std::string_view("0123456789$.-+#'hlqzjt").find(static_cast<char>(text[i])) != std::string_view::npos) ++i;
    return i < text.size() && text[i] < 0x80 && conversion(static_cast<char>(text[i])) ? i + 1 : 0;
}

// Calls found(folded, word, number) for every word of points: a run of letters and digits, joined by '-' or
// '_' between them, case folded and as written. A word of digits alone (with its joiners) is a number.
void forEachWord(const std::u32string& points,
                 const std::function<void(const std::u32string&, const std::u32string&, bool)>& found) {
    std::u32string word;
    std::u32string folded;
    bool letter = false;
    const auto flush = [&] {
        if (!word.empty()) found(folded, word, !letter);
        word.clear();
        folded.clear();
        letter = false;
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const bool joiner = (c == U'-' || c == U'_') && !word.empty() && i + 1 < points.size() &&
                            isWordCharacter(points[i + 1]);
        if (!isWordCharacter(c) && !joiner) {
            flush();
            continue;
        }
        letter = letter || (!joiner && !u_isdigit(static_cast<UChar32>(c)));
        word.push_back(c);
        folded.push_back(static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
    }
    flush();
}

// points with every whole occurrence of one of ids, standing apart from the words around it, made blank.
std::u32string withoutIds(std::u32string points, const std::vector<std::u32string>& ids) {
    for (const std::u32string& id : ids) {
        for (size_t at = points.find(id); at != std::u32string::npos; at = points.find(id, at + 1)) {
            const size_t end = at + id.size();
            if ((at > 0 && partOfWord(points[at - 1])) || (end < points.size() && partOfWord(points[end]))) continue;
            points.replace(at, id.size(), id.size(), U' ');
        }
    }
    return points;
}

// A number of this many digits or more is no count, time or date a member reads: a raw timestamp in
// milliseconds (13 digits since 2001) or a stored number shown as it is kept.
constexpr size_t kRawNumberDigits = 13;

// The length of a JSON object's opening at the start of text ('{' then a quoted key and its ':', spaces
// allowed between), 0 when none stands there: a record shown as it is kept, whatever words it holds.
size_t rawJsonLength(std::u32string_view text) {
    size_t i = 0;
    const auto spaces = [&] {
        while (i < text.size() && (text[i] == U' ' || text[i] == U'\n')) ++i;
    };
    if (text.empty() || text[0] != U'{') return 0;
    ++i;
    spaces();
    if (i >= text.size() || text[i] != U'"') return 0;
    const size_t keyEnd = text.find(U'"', i + 1);
    if (keyEnd == std::u32string_view::npos) return 0;
    i = keyEnd + 1;
    spaces();
    return i < text.size() && text[i] == U':' ? i + 1 : 0;
}

// text without its printf placeholders ("%@", "%d", "%1$@", "%.1f"), which stand for data.
std::string withoutPlaceholders(std::string_view text) {
    std::string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            kept += text[i];
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && std::string_view("0123456789$.-+# 'hlqzjt").find(text[j]) != std::string_view::npos) ++j;
        i = j < text.size() ? j : text.size();
        kept += ' ';
    }
    return kept;
}

}  // namespace

KnownWords KnownWords::ofDevice() {
    KnownWords known;
    for (const std::string& text : platform::StringTables::shared().allTexts()) known.add(withoutPlaceholders(text));
    for (int i = 0; i <= static_cast<int>(SystemText::VideoEnded); ++i) {
        known.add(withoutPlaceholders(systemText(static_cast<SystemText>(i))));
    }
    for (const char* pattern : {"MMMM", "MMM", "LLLL", "LLL"}) {
        const platform::DateFormatter months = platform::DateFormatter::current(pattern);
        for (int month = 0; month < 12; ++month) known.add(months.format(kMidJanuaryMs + month * 31 * kDayMs));
    }
    for (const char* pattern : {"EEEE", "EEE", "cccc", "ccc"}) {
        const platform::DateFormatter days = platform::DateFormatter::current(pattern);
        for (int day = 0; day < 7; ++day) known.add(days.format(kMidJanuaryMs + day * kDayMs));
    }
    return known;
}

void KnownWords::add(std::string_view text) {
    // An address passes whole, as an id does; of its words only those without a digit (its scheme, its host,
    // plain names in its path) are words of the data, never the ids in its path.
    std::string words;
    std::string addressWords;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of(" \n\t", start), text.size());
        const std::string_view token = text.substr(start, end - start);
        const bool address = token.find("://") != std::string_view::npos;
        if (address) addId(token);
        (address ? addressWords : words).append(token) += ' ';
        start = end + 1;
    }
    forEachWord(utf16::codePoints(words), [this](const std::u32string& folded, const std::u32string&, bool number) {
        if (!number) words_.insert(folded);
    });
    forEachWord(utf16::codePoints(addressWords), [this](const std::u32string& folded, const std::u32string&, bool) {
        if (std::none_of(folded.begin(), folded.end(), [](char32_t c) { return u_isdigit(static_cast<UChar32>(c)); })) {
            words_.insert(folded);
        }
    });
}

void KnownWords::addId(std::string_view id) {
    if (!id.empty()) ids_.push_back(utf16::codePoints(id));
}

void KnownWords::addAll(const nlohmann::json& value) {
    if (value.is_string()) add(value.get_ref<const std::string&>());
    if (value.is_structured()) {
        for (const auto& child : value) addAll(child);
    }
}

std::vector<std::string> KnownWords::unknown(std::string_view text) const {
    std::vector<std::u32string> missing;
    const auto miss = [&missing](const std::u32string& word) {
        if (std::find(missing.begin(), missing.end(), word) == missing.end()) missing.push_back(word);
    };
    std::u32string points = withoutIds(utf16::codePoints(text), ids_);
    // A placeholder left in a text is a format shown unfilled.
    for (size_t at = points.find(U'%'); at != std::u32string::npos; at = points.find(U'%', at + 1)) {
        const size_t length = placeholderLength(std::u32string_view(points).substr(at));
        if (length == 0) continue;
        miss(points.substr(at, length));
        points.replace(at, length, length, U' ');
    }
    // A record shown raw fails whatever words the data holds.
    for (size_t at = points.find(U'{'); at != std::u32string::npos; at = points.find(U'{', at + 1)) {
        const size_t length = rawJsonLength(std::u32string_view(points).substr(at));
        if (length == 0) continue;
        miss(points.substr(at, length));
        points.replace(at, length, length, U' ');
    }
    forEachWord(points, [&](const std::u32string& folded, const std::u32string& word, bool number) {
        const size_t digits = static_cast<size_t>(std::count_if(
            word.begin(), word.end(), [](char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }));
        if (number ? digits >= kRawNumberDigits : !words_.count(folded)) miss(word);
    });
    std::vector<std::string> shown;
    for (const std::u32string& word : missing) {
        std::string utf8;
        for (const char32_t c : word) utf8 += utf16::fromCodePoint(c);
        shown.push_back(std::move(utf8));
    }
    return shown;
}

}  // namespace tandivo::screen_checks
