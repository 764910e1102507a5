/*
 * Keeps one string as UTF-8 for callers, as UTF-16 units for indexing, and as one attribute record
 * per unit. The setters go through change, which fits the range to whole code points before
 * writing, and erase cuts units and records together, so an index means the same place in both.
 * Readers turn the records back into ranges: highlights by the identity of a shared object,
 * drawing runs by equal values.
 */
#include "platform/ui/styled_text.h"

#include "platform/ui/text_highlight.h"
#include "platform/ui/utf16.h"

namespace platform::ui {

// The initializers depend on the order in which the members are declared: units_ is made from
// text_, and attributes_ takes its size from units_.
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

void StyledText::setHighlight(std::optional<TextHighlight> highlight, TextRange range) {
    // One object is shared by the whole range, and highlightRangeAt tells highlights apart by that
    // pointer; a copy per unit would make each unit a highlight of its own. With nullopt the
    // pointer stays null, which clears the range.
    std::shared_ptr<const TextHighlight> shared;
    if (highlight) shared = std::make_shared<const TextHighlight>(std::move(*highlight));
    change(range, [&](Attributes& a) { a.highlight = shared; });
}

void StyledText::erase(TextRange range) {
    const TextRange whole = utf16::wholeCodePoints(units_, range);
    if (whole.length == 0) return;
    units_.erase(whole.location, whole.length);
    const auto first = attributes_.begin() + static_cast<std::ptrdiff_t>(whole.location);
    attributes_.erase(first, first + static_cast<std::ptrdiff_t>(whole.length));
    // Encoded again from the units left, since UTF-16 positions are not byte offsets into the
    // UTF-8 text.
    text_ = utf16::toUtf8(units_);
}

bool StyledText::Attributes::operator==(const Attributes& other) const {
    // Equal highlights set by separate calls match here by value, though highlightRangeAt keeps
    // them apart.
    const bool sameHighlight = highlight == other.highlight ||
                               (highlight && other.highlight && *highlight == *other.highlight);
    return sameHighlight && font == other.font && color == other.color && background == other.background &&
           link == other.link;
}

const StyledText::Attributes* StyledText::at(size_t index) const {
    // Comes first because size() - 1 would wrap round for empty text. With 3 units, index 7 reads
    // record 2.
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

std::optional<Font> StyledText::fontAt(size_t index) const {
    const Attributes* a = at(index);
    return a ? a->font : std::nullopt;
}

std::optional<TextHighlight> StyledText::highlightAt(size_t index) const {
    if (index >= attributes_.size() || !attributes_[index].highlight) return std::nullopt;
    return *attributes_[index].highlight;
}

std::optional<TextRange> StyledText::highlightRangeAt(size_t index) const {
    if (index >= attributes_.size() || !attributes_[index].highlight) return std::nullopt;
    const auto& shared = attributes_[index].highlight;
    size_t begin = index;
    while (begin > 0 && attributes_[begin - 1].highlight == shared) --begin;
    size_t end = index + 1;
    while (end < attributes_.size() && attributes_[end].highlight == shared) ++end;
    return TextRange{begin, end - begin};
}

std::vector<std::pair<TextRange, TextHighlight>> StyledText::highlights() const {
    std::vector<std::pair<TextRange, TextHighlight>> found;
    for (size_t i = 0; i < attributes_.size();) {
        const auto range = highlightRangeAt(i);
        if (!range) {
            ++i;
            continue;
        }
        found.emplace_back(*range, *attributes_[i].highlight);
        // The end lies past i, so the loop advances and reports each stretch once.
        i = range->end();
    }
    return found;
}

std::vector<TextRun> StyledText::runs(Font font, Color color) const {
    std::vector<TextRun> runs;
    size_t start = 0;
    // The extra pass at i == size closes the last run. In "abc" with only c coloured, i = 2 closes
    // "ab" and i = 3 closes "c"; empty text gives no runs.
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
