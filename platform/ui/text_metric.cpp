/*
 * Decodes styled runs into one flat list of items, splits it at newlines into paragraphs and wraps
 * each paragraph greedily into index ranges. A range becomes a line of positioned glyphs; the line
 * limit, the ellipsis and the total size come last, once the whole text is wrapped. Item positions
 * and UTF-16 offsets are separate counts: wrapping works on positions, results carry offsets. The
 * hit test walks the finished lines with the same offsets to turn a point back into a character.
 */
#include "platform/ui/text_metric.h"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>

#include "platform/ui/utf16.h"

namespace platform::ui {
namespace {

// Floating sums such as 10 × 10.2 must still fit a width of 102.
constexpr double kTolerance = 1e-9;

// One decoded character. The offset counts on across runs and grows by 2 for a character above
// U+FFFF, so "a😀b" gives offsets 0, 1 and 3 at positions 0, 1 and 2.
struct Item {
    char32_t codePoint;
    double advance;
    size_t run;
    size_t index;
};

size_t utf16Length(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Keeps references to the runs and items, so both vectors must outlive it.
class LineBuilder {
public:
    LineBuilder(const std::vector<TextRun>& runs, const std::vector<Item>& items) : runs_(runs), items_(items) {}

    // A line from items [begin, end), trailing spaces dropped; emptyRun sizes a line without glyphs.
    TextLine make(size_t begin, size_t end, size_t emptyRun) const {
        while (end > begin && isSpace(items_[end - 1].codePoint)) --end;
        TextLine line;
        // The start may equal the item count when the text ends in a newline; such a line begins
        // at the text's length.
        line.begin = begin < items_.size() ? items_[begin].index : length();
        double x = 0;
        for (size_t i = begin; i < end; ++i) {
            line.glyphs.push_back({items_[i].codePoint, x, items_[i].advance, items_[i].run, items_[i].index});
            x += items_[i].advance;
        }
        line.width = x;
        measureHeight(line, emptyRun);
        return line;
    }

    void measureHeight(TextLine& line, size_t emptyRun) const {
        double size = 0;
        for (const PlacedGlyph& g : line.glyphs) size = std::max(size, runs_[g.run].font.size);
        // A blank line has no glyph to take a size from, so the given run's font keeps it from
        // collapsing to zero height.
        if (line.glyphs.empty() && emptyRun < runs_.size()) size = runs_[emptyRun].font.size;
        line.fontSize = size;
        line.height = TextMetric::kLineHeightEm * size;
    }

    size_t length() const { return items_.empty() ? 0 : items_.back().index + utf16Length(items_.back().codePoint); }

private:
    const std::vector<TextRun>& runs_;
    const std::vector<Item>& items_;
};

// Wide characters (CJK) stand each for a word, so a line may end between them.
bool insideWord(const Item& before, const Item& after) {
    // For "ab" cut between a and b this is true; next to a space or a wide character it is false.
    return !isSpace(before.codePoint) && !TextMetric::isWide(before.codePoint) && !TextMetric::isWide(after.codePoint);
}

// Items [begin, end) of one line; splitsWord when the line ends inside a word too long for a line.
struct LineRange {
    size_t begin;
    size_t end;
    bool splitsWord = false;
};

// Greedy breaking of one paragraph [begin, end) into line ranges.
void wrapParagraph(const std::vector<Item>& items, size_t begin, size_t end, double maxWidth, LineBreak mode,
                   std::vector<LineRange>& out) {
    size_t lineStart = begin;
    double width = 0;
    size_t lastBreak = begin;  // just after the last space of the line; lineStart when there is none
    size_t i = begin;
    while (i < end) {
        const Item& item = items[i];
        // Spaces never overflow, they hang past the edge; zero-width marks stay with the character
        // before them. Requiring i > lineStart gives every line at least one item, so the loop
        // moves on even when a single glyph is wider than the line.
        const bool overflows = maxWidth > 0 && item.advance > 0 && !isSpace(item.codePoint) && i > lineStart &&
                               width + item.advance > maxWidth + kTolerance;
        if (!overflows) {
            width += item.advance;
            if (isSpace(item.codePoint)) lastBreak = i + 1;
            ++i;
            continue;
        }
        // Going back to the last space re-measures the word carried over. With advances of 6 and a
        // width of 30, "ab cdef" overflows at e: the line is [0, 3), and "cd" starts the next with
        // width 12. i stays put, so e is tested again there.
        if (mode != LineBreak::CharWrap && lastBreak > lineStart) {
            out.push_back({lineStart, lastBreak});
            lineStart = lastBreak;
            width = 0;
            for (size_t k = lineStart; k < i; ++k) width += items[k].advance;
        } else {
            // No space to go back to: the line ends right before this item. "abcdefg" at the same
            // width gives [0, 5), marked as split, and then [5, 7).
            out.push_back({lineStart, i, mode != LineBreak::CharWrap && insideWord(items[i - 1], item)});
            lineStart = i;
            width = 0;
        }
        lastBreak = lineStart;
    }
    // Pushed even for an empty paragraph, which is how a blank line comes about.
    out.push_back({lineStart, end});
}

void truncateTail(TextLine& line, const std::vector<TextRun>& runs, size_t fallbackRun, double maxWidth) {
    // Chosen before glyphs are removed, so the ellipsis keeps the font size of the line's original
    // last glyph.
    const size_t run = line.glyphs.empty() ? fallbackRun : line.glyphs.back().run;
    const double ellipsis = TextMetric::advance(TextMetric::kEllipsis, runs[run].font.size);
    const auto tooWide = [&] { return maxWidth > 0 && line.width + ellipsis > maxWidth + kTolerance; };
    size_t cut = line.glyphs.empty() ? line.begin : line.glyphs.back().index + utf16Length(line.glyphs.back().codePoint);
    // Also removes spaces left at the end, so the mark follows a word directly. With advances of 6
    // and a width of 30, "abcde" loses e: cut is 4, the width 24, and the mark brings it back to
    // 30. If nothing else fits, the mark stands alone, even if it is too wide itself.
    while (!line.glyphs.empty() && (tooWide() || isSpace(line.glyphs.back().codePoint))) {
        cut = line.glyphs.back().index;
        line.glyphs.pop_back();
        line.width = line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance;
    }
    line.glyphs.push_back({TextMetric::kEllipsis, line.width, ellipsis, run, cut});
    line.width += ellipsis;
}

}  // namespace

std::optional<size_t> TextLayout::characterIndexAt(Point point, Size box) const {
    if (lines.empty() || length == 0) return std::nullopt;
    if (point.x < 0 || point.y < 0 || point.x >= box.width || point.y >= box.height) return std::nullopt;
    // Stays the answer when the point lies below all the lines but still inside the box.
    const TextLine* line = &lines.back();
    double top = 0;
    for (const TextLine& candidate : lines) {
        if (point.y < top + candidate.height) {
            line = &candidate;
            break;
        }
        top += candidate.height;
    }
    // An empty line answers its newline; one past the end of the text answers the last character.
    if (line->glyphs.empty()) return std::min(line->begin, length - 1);
    const PlacedGlyph* under = &line->glyphs.back();
    for (const PlacedGlyph& glyph : line->glyphs) {
        // A combining mark has no width: the character it sits on answers.
        if (glyph.advance > 0 && point.x < glyph.x + glyph.advance) {
            under = &glyph;
            break;
        }
    }
    return std::min(under->index, length - 1);
}

// Holds what is drawn: an added ellipsis is included, dropped trailing spaces are not.
std::string TextLine::text() const {
    std::string out;
    for (const PlacedGlyph& g : glyphs) out += utf16::fromCodePoint(g.codePoint);
    return out;
}

std::vector<std::string> TextLayout::lineTexts() const {
    std::vector<std::string> out;
    for (const TextLine& line : lines) out.push_back(line.text());
    return out;
}

// Tabs and newlines are control characters and count here too; a tab has no width, yet it still
// allows a line break after it.
bool TextMetric::isZeroWidth(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR || type == U_CONTROL_CHAR;
}

bool TextMetric::isWide(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    const int width = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    // The emoji property adds characters that are not East Asian wide, such as the regional
    // indicators that make up flags.
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH || u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION);
}

double TextMetric::advance(char32_t codePoint, double fontSize) {
    // Must come before the wide test, because some combining marks are also East Asian wide.
    if (isZeroWidth(codePoint)) return 0;
    return (isWide(codePoint) ? kWideAdvanceEm : kAdvanceEm) * fontSize;
}

double TextMetric::width(std::string_view text, const Font& font) {
    double total = 0;
    for (char32_t c : utf16::codePoints(text)) total += c == U'\n' ? 0 : advance(c, font.size);
    return total;
}

TextLayout TextMetric::layout(std::string_view text, const Font& font, double maxWidth, int maxLines, LineBreak mode) {
    return layout(std::vector<TextRun>{TextRun{std::string(text), font, Color::black()}}, maxWidth, maxLines, mode);
}

TextLayout TextMetric::layout(const std::vector<TextRun>& runs, double maxWidth, int maxLines, LineBreak mode) {
    TextLayout result;
    std::vector<Item> items;
    size_t index = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (char32_t c : utf16::codePoints(runs[r].text)) {
            items.push_back({c, c == U'\n' ? 0 : advance(c, runs[r].font.size), r, index});
            index += utf16Length(c);
        }
    }
    // Empty text has no lines and no height at all, so a caller that wants room for one line must
    // add it.
    if (items.empty()) return result;

    const LineBuilder builder(runs, items);
    result.length = builder.length();
    size_t paragraphStart = 0;
    // Sizes blank lines: the first paragraph uses the first item's run, later ones the run of the
    // newline before them.
    size_t paragraphRun = items.front().run;
    // A label that ends its text with "…" never breaks a word in two: a word wider than its line ends the
    // text there, cut with the mark.
    std::optional<size_t> splitLine;
    const auto addParagraph = [&](size_t end) {
        std::vector<LineRange> ranges;
        wrapParagraph(items, paragraphStart, end, maxWidth, mode, ranges);
        for (const LineRange& range : ranges) {
            // Records only the first split line, since TruncateTail keeps nothing after it.
            if (range.splitsWord && !splitLine) splitLine = result.lines.size();
            result.lines.push_back(builder.make(range.begin, range.end, paragraphRun));
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].codePoint != U'\n') continue;
        // The newline itself belongs to neither paragraph's range. After the loop the rest is
        // added even when empty, so "a\n" makes two lines.
        addParagraph(i);
        paragraphStart = i + 1;
        paragraphRun = items[i].run;
    }
    addParagraph(items.size());

    size_t kept = maxLines > 0 ? static_cast<size_t>(maxLines) : result.lines.size();
    // With a limit of 5 lines and the first split on line index 1, two lines are kept. A split
    // line is always followed by the rest of its word, so this always leads to a cut below.
    if (mode == LineBreak::TruncateTail && splitLine) kept = std::min(kept, *splitLine + 1);
    if (result.lines.size() > kept) {
        result.lines.resize(kept);
        result.truncated = true;
        if (mode == LineBreak::TruncateTail) {
            TextLine& last = result.lines.back();
            truncateTail(last, runs, paragraphRun, maxWidth);
            // Measured again because the removed glyphs may have been the largest on the line.
            builder.measureHeight(last, paragraphRun);
        }
    }
    // Summed after the cut, so dropped lines take no room.
    for (const TextLine& line : result.lines) {
        result.size.width = std::max(result.size.width, line.width);
        result.size.height += line.height;
    }
    return result;
}

}  // namespace platform::ui
