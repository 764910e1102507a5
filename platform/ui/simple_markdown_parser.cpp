/*
 * Reads the text from left to right and edits it in place, so each index refers to the text with
 * the earlier marks already gone. run offers every position it reaches to step, which picks a
 * reader by the mark found there. A reader either answers nullopt and leaves the text alone, or
 * styles the inner text, erases the marks and answers where to go on. Styling comes before erasing
 * because the ranges are measured with the marks still in place.
 */
#include "platform/ui/simple_markdown_parser.h"

#include <optional>
#include <string_view>

#include <unicode/uchar.h>

#include "platform/ui/link_detector.h"
#include "platform/ui/rich_text_layout.h"
#include "platform/ui/utf16.h"

namespace platform::ui {

namespace {

constexpr size_t npos = std::u16string_view::npos;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
// Half of a surrogate pair cannot be classified by itself, so both halves count as word
// characters; an underscore right after an emoji therefore opens nothing.
bool isWordChar(char16_t c) { return u_isalnum(c) || utf16::isHighSurrogate(c) || utf16::isLowSurrogate(c); }

// The span [open, close) of the text between the marks, on the line of open.
struct Span {
    size_t open;
    size_t close;
};

class Scanner {
public:
    Scanner(StyledText& text, const SimpleMarkdownParser& parser) : text_(text), parser_(parser) {}

    bool run() {
        bool changed = false;
        size_t at = 0;
        // The size is read afresh on each turn because a recognised span shortens the text.
        // Emphasis and links may answer the same position again, but each has erased marks by
        // then, so the loop ends.
        while (at < units().size()) {
            const auto next = step(at);
            if (next) {
                changed = true;
                at = *next;
            } else {
                ++at;
            }
        }
        return changed;
    }

private:
    // A view into text_, to be fetched again after an edit rather than kept across one.
    std::u16string_view units() const { return text_.units(); }

    size_t lineEnd(size_t from) const {
        const size_t end = units().find(u'\n', from);
        return end == npos ? units().size() : end;
    }

    // Reads what starts at at; answers where to go on when it changed the text.
    std::optional<size_t> step(size_t at) {
        const std::u16string_view rest = units().substr(at);
        if (rest.starts_with(u"`")) return code(at);
        if (rest.starts_with(u"[")) return link(at);
        // The double marks are tried first, or ** would be read as a single *. When a double mark
        // finds no partner, run moves on by one and its second character may still open a single
        // span: **a* becomes *a with the a in italics.
        for (std::u16string_view mark : {u"**", u"__"}) {
            if (rest.starts_with(mark)) return emphasis(at, mark, true);
        }
        for (std::u16string_view mark : {u"*", u"_"}) {
            if (rest.starts_with(mark)) return emphasis(at, mark, false);
        }
        return std::nullopt;
    }

    // The closing mark of a span opened at open, with non-blank text on both inner ends.
    std::optional<Span> span(size_t open, std::u16string_view mark, bool outsideWords) const {
        const std::u16string_view u = units();
        const size_t inner = open + mark.size();
        if (inner >= u.size() || isBlank(u[inner]) || u[inner] == mark.front()) return std::nullopt;
        if (outsideWords && open > 0 && isWordChar(u[open - 1])) return std::nullopt;
        const size_t end = lineEnd(inner);
        // Starting at inner + 1 keeps at least one unit between the marks, and stopping at end
        // keeps the span on its line.
        for (size_t close = u.find(mark, inner + 1); close != npos && close < end; close = u.find(mark, close + 1)) {
            const size_t after = close + mark.size();
            if (isBlank(u[close - 1])) continue;
            // Of several closing characters in a row the last one closes: in *a** the mark at 2 is
            // passed over, the one at 3 is taken, and a* is the styled text.
            if (after < u.size() && u[after] == mark.front()) continue;
            if (outsideWords && after < u.size() && isWordChar(u[after])) continue;
            return Span{open, close};
        }
        return std::nullopt;
    }

    // Removes the marks around [inner, close) and answers where the inner text now starts.
    size_t unwrap(size_t open, size_t markLength, size_t close, size_t closeLength) {
        // The closing mark goes first, since erasing the opening one would shift it. For **hi**
        // that is two units at 4, then two at 0.
        text_.erase({close, closeLength});
        text_.erase({open, markLength});
        return open;
    }

    template <class Change>
    void eachFont(TextRange range, Change&& change) {
        // Goes unit by unit because the font may change within the range; each unit keeps its own
        // font apart from the flag that change sets.
        for (size_t i = range.location; i < range.end(); ++i) {
            Font font = text_.fontAt(i).value_or(RichTextLayout::kDefaultFont);
            change(font);
            text_.setFont(font, {i, 1});
        }
    }

    std::optional<size_t> emphasis(size_t at, std::u16string_view mark, bool strong) {
        const bool underscore = mark.front() == u'_';
        const auto found = span(at, mark, underscore);
        if (!found) return std::nullopt;
        const size_t inner = at + mark.size();
        eachFont({inner, found->close - inner}, [&](Font& font) {
            if (strong) {
                font.bold = true;
                font.medium = false;
            } else {
                font.italic = true;
            }
        });
        // Go on inside, so that marks within the span are read too.
        return unwrap(at, mark.size(), found->close, mark.size());
    }

    std::optional<size_t> code(size_t at) {
        const auto found = span(at, u"`", false);
        if (!found) return std::nullopt;
        // For `abc` at 0 the closing mark is at 4, so the range is {1, 3}; the answer is then 3,
        // just past the unwrapped text.
        text_.setBackgroundColor(parser_.codeBackgroundColor, {at + 1, found->close - at - 1});
        // Nothing inside code is read.
        return unwrap(at, 1, found->close, 1) + (found->close - at - 1);
    }

    std::optional<size_t> link(size_t at) {
        const std::u16string_view u = units();
        const size_t end = lineEnd(at);
        const size_t titleEnd = u.find(u']', at + 1);
        if (titleEnd == npos || titleEnd >= end || titleEnd == at + 1) return std::nullopt;
        if (titleEnd + 1 >= end || u[titleEnd + 1] != u'(') return std::nullopt;
        const size_t addressEnd = u.find(u')', titleEnd + 2);
        if (addressEnd == npos || addressEnd >= end) return std::nullopt;
        // Copied out before the edits below, after which u must not be used.
        const std::string address = utf16::toUtf8(u.substr(titleEnd + 2, addressEnd - titleEnd - 2));
        if (!LinkDetector::isOpenable(address)) return std::nullopt;
        const TextRange title{at + 1, titleEnd - at - 1};
        text_.setLink(address, title);
        text_.setColor(parser_.linkTextColor, title);
        // Erases from the closing bracket through the closing parenthesis, then the opening
        // bracket. In [a](tel:1) that is 8 units from 2 and then 1 from 0, leaving a. Reading goes
        // on at the title's start, so marks inside the title are read too.
        return unwrap(at, 1, titleEnd, addressEnd + 1 - titleEnd);
    }

    StyledText& text_;
    const SimpleMarkdownParser& parser_;
};

}  // namespace

bool SimpleMarkdownParser::parse(StyledText& text) const { return Scanner(text, *this).run(); }

}  // namespace platform::ui
