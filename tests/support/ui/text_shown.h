#pragma once
// Whether a label shows the whole of its text as a person reads it: nothing cut at its line limit, no word
// broken across two lines, its lines no higher than its box, and its box inside an enclosing view (the bar,
// the row, the picture it lies on). Call on the main queue.
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/text_metric.h"

namespace tandivo::test {

// "" when label shows its whole text within `within`; else what is wrong, with the lines it shows.
inline std::string textCutProblem(const platform::ui::Label& label, const platform::ui::View& within) {
    constexpr double kSlack = 0.01;
    const platform::ui::TextLayout layout = label.textLayout();
    std::string shown;
    for (const auto& line : layout.lineTexts()) shown += "[" + line + "]";
    const std::string what = "\"" + label.text() + "\" shown as " + shown;
    if (layout.truncated) return what + " is cut";
    // A line that ends where the next begins, with no space between, split a word.
    for (size_t n = 0; n + 1 < layout.lines.size(); ++n) {
        const auto& line = layout.lines[n];
        const auto& next = layout.lines[n + 1];
        if (line.glyphs.empty() || next.glyphs.empty()) continue;
        const auto& last = line.glyphs.back();
        const bool joined = next.glyphs.front().index == last.index + (last.codePoint > 0xFFFF ? 2 : 1);
        if (joined && !platform::ui::TextMetric::isWide(last.codePoint) && last.codePoint != U'-') {
            return what + " breaks a word";
        }
    }
    if (layout.size.height > label.frame().height() + kSlack) return what + " is higher than its box";
    const platform::ui::Rect box = label.convertToWindow(label.bounds());
    const platform::ui::Rect outer = within.convertToWindow(within.bounds());
    if (box.minX() < outer.minX() - kSlack || box.minY() < outer.minY() - kSlack || box.maxX() > outer.maxX() + kSlack ||
        box.maxY() > outer.maxY() + kSlack) {
        return what + " lies outside its " + within.kindName();
    }
    return "";
}

}  // namespace tandivo::test
