#pragma once
// Styled text laid out in a TextContainer: lines wrapped at the container's width by TextMetric, placed by
// the container's line-position modifier, cut at its height and row limit; the bounding size, the rows,
// the highlights' boxes and the character under a point. Made once and never changed; plain value, any
// queue, so layouts can be measured before any view exists.
#include <optional>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/rich_text_line.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text_container.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

class Canvas;

class RichTextLayout {
public:
    // The font of characters whose text sets none.
    static constexpr Font kDefaultFont = Font::system(17);

    // nullopt when the container leaves no room: a width or height that is not positive, or not a number.
    static std::optional<RichTextLayout> make(const TextContainer& container, const StyledText& text);

    const TextContainer& container() const { return container_; }
    const StyledText& text() const { return text_; }
    const std::vector<RichTextLine>& lines() const { return lines_; }
    size_t rowCount() const { return lines_.size(); }
    // From the container's top left to the right end of the widest line and the bottom of the lowest.
    Size boundingSize() const { return boundingSize_; }
    // Text was cut at the container's height or row limit.
    bool truncated() const { return truncated_; }
    // The runs the lines' glyphs refer to.
    const std::vector<TextRun>& runs() const { return runs_; }

    // The boxes behind the characters of range, one per line it touches, in container coordinates.
    std::vector<Rect> rangeRects(TextRange range) const;
    // The character whose glyph box holds point (container coordinates); none between lines or glyphs.
    std::optional<size_t> characterIndexAt(Point point) const;
    // The glyph box of the character at index, when it is shown.
    std::optional<Rect> characterRect(size_t index) const;

    // The highlights' backgrounds, then the text over them, with the container's top left at origin.
    void draw(Canvas& canvas, Point origin) const;

private:
    RichTextLayout(TextContainer container, StyledText text);

    TextContainer container_;
    StyledText text_;
    std::vector<TextRun> runs_;
    std::vector<RichTextLine> lines_;
    Size boundingSize_;
    bool truncated_ = false;
};

}  // namespace platform::ui
