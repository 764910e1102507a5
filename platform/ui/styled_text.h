#pragma once
// One string with attributes over UTF-16 ranges (font, colour, background colour, link), as labels draw
// and measure it. A range past the text is clamped to it and never splits a surrogate pair; an attribute
// not set falls back to the label's own font and colour. Plain value, any thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/text_range.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

class StyledText {
public:
    explicit StyledText(std::string text = "");

    // UTF-8.
    const std::string& text() const { return text_; }
    // In UTF-16 code units.
    size_t length() const { return units_.size(); }

    void setFont(Font font, TextRange range);
    void setColor(Color color, TextRange range);
    // nullopt removes the background.
    void setBackgroundColor(std::optional<Color> color, TextRange range);
    void setLink(std::optional<std::string> link, TextRange range);

    // The attributes at a UTF-16 index (those of the last character past the end; none for empty text).
    std::optional<Color> backgroundColorAt(size_t index) const;
    std::optional<std::string> linkAt(size_t index) const;

    // The text as runs of equal attributes, the unset ones taken from font and color.
    std::vector<TextRun> runs(Font font, Color color) const;

    bool operator==(const StyledText&) const = default;

private:
    struct Attributes {
        std::optional<Font> font;
        std::optional<Color> color;
        std::optional<Color> background;
        std::optional<std::string> link;
        bool operator==(const Attributes&) const = default;
    };
    template <class Change>
    void change(TextRange range, Change&& apply);
    const Attributes* at(size_t index) const;

    std::string text_;
    std::u16string units_;
    std::vector<Attributes> attributes_;  // one per UTF-16 code unit
};

}  // namespace platform::ui
