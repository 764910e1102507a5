/*
 * Wraps the text into lines, stacks them, lets the container's modifier move them, cuts those past
 * the height and measures the rest, in that order, because cutting and measuring must see the
 * final positions. The queries and drawing then only read the result. Glyph x values are relative
 * to their line's left end, so each reader adds or subtracts the line's position.
 */
#include "platform/ui/rich_text_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/text_highlight.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {

namespace {

// Infinity counts as unbounded too.
bool hasRoom(double side) { return !std::isnan(side) && side > 0; }
bool bounded(double side) { return side < TextContainer::kUnbounded; }

}  // namespace

// runs_ is built from the member text_, as the parameter has been moved from by then; this relies
// on text_ being declared before runs_.
RichTextLayout::RichTextLayout(TextContainer container, StyledText text)
    : container_(std::move(container)), text_(std::move(text)), runs_(text_.runs(kDefaultFont, Color::black())) {}

std::optional<RichTextLayout> RichTextLayout::make(const TextContainer& container, const StyledText& text) {
    const Size size = container.size();
    if (!hasRoom(size.width) || !hasRoom(size.height)) return std::nullopt;
    RichTextLayout layout(container, text);
    // Empty text still gives a layout, with no lines and a zero bounding size.
    if (text.length() == 0) return layout;
    const TextLayout wrapped =
        TextMetric::layout(layout.runs_, size.width, container.maximumNumberOfRows(), LineBreak::WordWrap);
    layout.truncated_ = wrapped.truncated;
    double top = 0;
    for (const TextLine& line : wrapped.lines) {
        RichTextLine placed{line, layout.lines_.size(), {}};
        // The position holds the baseline, not the top. With a font of 20 the ascent is 19, so the
        // first baseline is at 19.
        placed.position = {0, top + placed.ascent()};
        top += line.height;
        layout.lines_.push_back(std::move(placed));
    }
    if (const LinePositionModifier* modifier = container.linePositionModifier()) {
        modifier->modifyLines(layout.lines_, text, size);
    }
    // Lines the container's height cannot hold are cut, as the row limit cuts them.
    const auto firstOutside = std::find_if(layout.lines_.begin(), layout.lines_.end(), [&](const RichTextLine& line) {
        return bounded(size.height) && line.bottom() > size.height + 1e-9;
    });
    if (firstOutside != layout.lines_.end()) {
        // Everything after the first line outside goes too, even a line the modifier placed
        // higher, so the rows kept are an unbroken start of the text.
        layout.lines_.erase(firstOutside, layout.lines_.end());
        layout.truncated_ = true;
    }
    for (const RichTextLine& line : layout.lines_) {
        layout.boundingSize_.width = std::max(layout.boundingSize_.width, line.position.x + line.line.width);
        layout.boundingSize_.height = std::max(layout.boundingSize_.height, line.bottom());
    }
    return layout;
}

// Each box runs from the leftmost to the rightmost matching glyph edge, whatever the glyph order.
// Glyphs at 10 and 18, each 8 wide, give left 10 and width 16.
std::vector<Rect> RichTextLayout::rangeRects(TextRange range) const {
    std::vector<Rect> rects;
    for (const RichTextLine& line : lines_) {
        double left = 0;
        double right = 0;
        bool any = false;
        for (const PlacedGlyph& glyph : line.line.glyphs) {
            if (glyph.index < range.location || glyph.index >= range.end()) continue;
            left = any ? std::min(left, glyph.x) : glyph.x;
            right = any ? std::max(right, glyph.x + glyph.advance) : glyph.x + glyph.advance;
            any = true;
        }
        if (any) rects.push_back({line.position.x + left, line.top(), right - left, line.line.height});
    }
    return rects;
}

std::optional<size_t> RichTextLayout::characterIndexAt(Point point) const {
    for (const RichTextLine& line : lines_) {
        // The bottom edge is excluded, so a point on the border of two stacked lines belongs to
        // the lower one.
        if (point.y < line.top() || point.y >= line.bottom()) continue;
        const double x = point.x - line.position.x;
        for (const PlacedGlyph& glyph : line.line.glyphs) {
            if (glyph.advance > 0 && x >= glyph.x && x < glyph.x + glyph.advance) return glyph.index;
        }
    }
    return std::nullopt;
}

std::optional<Rect> RichTextLayout::characterRect(size_t index) const {
    for (const RichTextLine& line : lines_) {
        for (const PlacedGlyph& glyph : line.line.glyphs) {
            if (glyph.index == index && glyph.advance > 0) {
                return Rect{line.position.x + glyph.x, line.top(), glyph.advance, line.line.height};
            }
        }
    }
    return std::nullopt;
}

void RichTextLayout::draw(Canvas& canvas, Point origin) const {
    // All the fills come before any text, so the box of one line cannot cover the glyphs of
    // another.
    for (const auto& [range, highlight] : text_.highlights()) {
        if (!highlight.fill) continue;
        for (const Rect& box : rangeRects(range)) {
            canvas.fillRect(box.offsetBy(origin.x, origin.y).inset(highlight.borderInsets), *highlight.fill,
                            highlight.cornerRadius);
        }
    }
    for (const RichTextLine& line : lines_) {
        // A message of thousands of lines shows a screenful: the lines no pixel of which can show are left
        // out, glyphs and the canvas's report alike, and a glyph reaching half a line past its box still
        // counts.
        const Rect box = line.bounds().offsetBy(origin.x, origin.y);
        if (!canvas.reaches(box.inset({-line.line.height / 2, 0, -line.line.height / 2, 0}))) continue;
        // Lines are drawn one at a time because a modifier may have moved them apart; their glyphs
        // still refer to the shared runs_.
        TextLayout one;
        one.lines.push_back(line.line);
        canvas.drawText(one, runs_, line.bounds().offsetBy(origin.x, origin.y), TextAlignment::Left);
    }
}

}  // namespace platform::ui
