#include "platform/ui/styled_text.h"

#include "platform/ui/utf16.h"

namespace platform::ui {

StyledText::StyledText(std::string text)
    : text_(std::move(text)), units_(utf16::fromUtf8(text_)), attributes_(units_.size()) {}

template <class Change>
void StyledText::change(TextRange range, Change&& apply) {
    const TextRange whole = utf16::wholeCodePoints(units_, range);
    for (size_t i = whole.location; i < whole.end(); ++i) apply(attributes_[i]);
}

void StyledText::setFont(Font font, TextRange range) {
    change(range, [&](Attributes& a) { a.font = font; });
}

void StyledText::setColor(Color color, TextRange range) {
    change(range, [&](Attributes& a) { a.color = color; });
}

void StyledText::setBackgroundColor(std::optional<Color> color, TextRange range) {
    change(range, [&](Attributes& a) { a.background = color; });
}

void StyledText::setLink(std::optional<std::string> link, TextRange range) {
    change(range, [&](Attributes& a) { a.link = link; });
}

const StyledText::Attributes* StyledText::at(size_t index) const {
    if (attributes_.empty()) return nullptr;
    return &attributes_[std::min(index, attributes_.size() - 1)];
}

std::optional<Color> StyledText::backgroundColorAt(size_t index) const {
    const Attributes* a = at(index);
    return a ? a->background : std::nullopt;
}

std::optional<std::string> StyledText::linkAt(size_t index) const {
    const Attributes* a = at(index);
    return a ? a->link : std::nullopt;
}

std::vector<TextRun> StyledText::runs(Font font, Color color) const {
    std::vector<TextRun> runs;
    size_t start = 0;
    for (size_t i = 1; i <= units_.size(); ++i) {
        if (i < units_.size() && attributes_[i] == attributes_[start]) continue;
        const Attributes& a = attributes_[start];
        runs.push_back({utf16::toUtf8(std::u16string_view(units_).substr(start, i - start)), a.font.value_or(font),
                        a.color.value_or(color), a.background, a.link});
        start = i;
    }
    return runs;
}

}  // namespace platform::ui
