#pragma once
// One string with attributes over UTF-16 ranges (font, colour, background colour, link, highlight), as
// labels draw and measure it. A range past the text is clamped to it and never splits a surrogate pair; an attribute
// not set falls back to the label's own font and colour. Plain value, any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/text_range.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

// Callers that use highlights include text_highlight.h.
struct TextHighlight;

class StyledText {
public:
    explicit StyledText(std::string text = "");

    // UTF-8.
    const std::string& text() const { return text_; }
    // In UTF-16 code units.
    size_t length() const { return units_.size(); }
    const std::u16string& units() const { return units_; }

    void setFont(Font font, TextRange range);
    void setColor(Color color, TextRange range);
    // nullopt removes the background.
    void setBackgroundColor(std::optional<Color> color, TextRange range);
    void setLink(std::optional<std::string> link, TextRange range);
    // One highlight over the whole range (replacing any there); nullopt removes highlights from the range.
    void setHighlight(std::optional<TextHighlight> highlight, TextRange range);
    // Removes the characters of range (widened to whole code points) with their attributes.
    void erase(TextRange range);

    // The attributes at a UTF-16 index (those of the last character past the end; none for empty text).
    std::optional<Color> backgroundColorAt(size_t index) const;
    std::optional<std::string> linkAt(size_t index) const;
    std::optional<Font> fontAt(size_t index) const;
    // The highlight over the character at index (none past the end), and the whole range it covers.
    std::optional<TextHighlight> highlightAt(size_t index) const;
    std::optional<TextRange> highlightRangeAt(size_t index) const;
    // Every highlight with its range, in text order.
    std::vector<std::pair<TextRange, TextHighlight>> highlights() const;

    // The text as runs of equal attributes, the unset ones taken from font and color.
    std::vector<TextRun> runs(Font font, Color color) const;

    bool operator==(const StyledText&) const = default;

private:
    struct Attributes {
        std::optional<Font> font;
        std::optional<Color> color;
        std::optional<Color> background;
        std::optional<std::string> link;
        // Shared by the characters of one highlight, so that two highlights side by side stay two.
        std::shared_ptr<const TextHighlight> highlight;
        bool operator==(const Attributes& other) const;
    };
    template <class Change>
    void change(TextRange range, Change&& apply);
    const Attributes* at(size_t index) const;

    std::string text_;
    std::u16string units_;
    std::vector<Attributes> attributes_;  // one per UTF-16 code unit
};

}  // namespace platform::ui
