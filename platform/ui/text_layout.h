#pragma once
// Text laid out into lines by TextMetric: every glyph with its position, every line with its size. Plain
// value, any thread. Renderers draw glyphs exactly where the layout puts them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace platform::ui {

enum class LineBreak {
    WordWrap,      // break after spaces, split words longer than a line; cut without a mark at the line limit
    CharWrap,      // break anywhere; cut without a mark at the line limit
    Clip,          // as WordWrap
    TruncateTail,  // as WordWrap, and the last line kept ends with "…" when text was cut; a word wider than a
                   // line is never split: the text ends in it, cut with "…"
};

enum class TextAlignment { Left, Center, Right };

struct PlacedGlyph {
    char32_t codePoint = 0;
    double x = 0;        // from the line's left edge, in points
    double advance = 0;  // in points
    size_t run = 0;      // index of the run the glyph comes from
    size_t index = 0;    // UTF-16 offset of its character in the whole text (an ellipsis: where the cut began)
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;  // trailing spaces dropped: they hang past the edge
    double width = 0;
    double height = 0;  // 1.2 × the largest font size on the line
    double fontSize = 0;  // the largest font size on the line
    size_t begin = 0;     // UTF-16 offset of the line's first character (its newline when it is empty)
    std::string text() const;
};

struct TextLayout {
    std::vector<TextLine> lines;
    Size size;               // widest line × sum of line heights; zero for empty text
    bool truncated = false;  // text was cut at the line limit
    size_t length = 0;       // of the whole text, in UTF-16 code units
    std::vector<std::string> lineTexts() const;
    // The character under point, the lines stacked from the top left of a box of size with no padding: the
    // nearest line (below the last: the last), on it the character under x (past its end: its last
    // character). A point outside the box, or an empty text, has none. Never the inside of a surrogate pair.
    std::optional<size_t> characterIndexAt(Point point, Size box) const;
};

}  // namespace platform::ui
