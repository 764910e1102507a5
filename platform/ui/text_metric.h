#pragma once
// The one text metric of the toolkit, computable by hand in any test: every character advances 0.6 × the
// font size (1.2 × for wide characters and emoji, 0 for combining marks and format characters) and a line is
// 1.2 × the font size high. Lines break at newlines and after spaces; longer words are split, except under
// TruncateTail, which ends the text in such a word with "…"; a line limit cuts the text, with "…" for
// TruncateTail. Pure functions, any thread.
#include <string_view>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

class TextMetric {
public:
    static constexpr double kAdvanceEm = 0.6;
    static constexpr double kWideAdvanceEm = 1.2;
    static constexpr double kLineHeightEm = 1.2;
    static constexpr char32_t kEllipsis = U'\u2026';

    static double advance(char32_t codePoint, double fontSize);
    static double lineHeight(const Font& font) { return kLineHeightEm * font.size; }
    // Width of text on one line, newlines included as nothing.
    static double width(std::string_view text, const Font& font);

    // maxWidth <= 0 means no width limit; maxLines <= 0 means no line limit.
    static TextLayout layout(const std::vector<TextRun>& runs, double maxWidth, int maxLines, LineBreak mode);
    static TextLayout layout(std::string_view text, const Font& font, double maxWidth, int maxLines, LineBreak mode);

    static bool isWide(char32_t codePoint);
    static bool isZeroWidth(char32_t codePoint);
};

}  // namespace platform::ui
