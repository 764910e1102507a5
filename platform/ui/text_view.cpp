/*
 * Shows text either laid out here by TextMetric or from a supplied layout, which counts only while
 * its text equals the view's. Measuring, finding links, hit testing and drawing ask for the
 * supplied layout first and otherwise lay out the plain text again, with nothing of it cached.
 * Both ways are placed by the same scrolled text box, so changing the insets or the offset moves
 * drawing and taps together.
 */
#include "platform/ui/text_view.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {

TextView::TextView() = default;

bool TextView::canBecomeFirstResponder() { return editable_ && TextInput::canBecomeFirstResponder(); }

bool TextView::shouldChangeText(TextRange range, const std::u16string& replacement) {
    auto d = delegate();
    // Without a delegate every edit is allowed.
    return !d || d->shouldChangeText(*this, range, replacement);
}

void TextView::textDidChange() {
    if (auto d = delegate()) d->didChange(*this);
}

void TextView::pressReturn() { insertText("\n"); }

void TextView::setTextContainerInset(EdgeInsets insets) {
    assertMainQueue("TextView::setTextContainerInset");
    containerInset_ = insets;
    setNeedsLayout();
}

void TextView::setLineFragmentPadding(double padding) {
    assertMainQueue("TextView::setLineFragmentPadding");
    lineFragmentPadding_ = padding;
    setNeedsLayout();
}

EdgeInsets TextView::textInsets() const {
    return {containerInset_.top, containerInset_.left + lineFragmentPadding_, containerInset_.bottom,
            containerInset_.right + lineFragmentPadding_};
}

TextLayout TextView::layoutIn(double width) const {
    const EdgeInsets in = textInsets();
    // Takes the view's full width and removes the insets itself, so callers must not pass the text
    // box's width. The 0 means no line limit.
    return TextMetric::layout(shownText(), font(), width - in.left - in.right, 0, LineBreak::WordWrap);
}

void TextView::setTextLayout(std::optional<RichTextLayout> layout) {
    assertMainQueue("TextView::setTextLayout");
    // Must be cleared before links() is called below: with no layout to show, links() runs the
    // detector over the new text instead of reading links from a layout.
    layout_.reset();
    setText(layout ? layout->text().text() : "");
    if (!layout) return;
    StyledText styled = layout->text();
    const std::vector<DetectedLink> detected = links();
    for (const DetectedLink& link : detected) {
        styled.setColor(tintColor(), link.range);
        styled.setLink(link.address, link.range);
    }
    // A colour or a link moves no glyph, so the lines stay where they were measured.
    if (!detected.empty()) layout = RichTextLayout::make(layout->container(), styled);
    layout_ = std::move(layout);
    setNeedsLayout();
}

const RichTextLayout* TextView::shownLayout() const {
    // An edit does not discard the layout, it only stops matching; if the text becomes equal
    // again, the layout is shown again. The pointer leads into layout_ and is good only until that
    // is set anew.
    return layout_ && layout_->text().units() == textUtf16() ? &*layout_ : nullptr;
}

Size TextView::sizeThatFits(Size size) const {
    const EdgeInsets in = textInsets();
    const double width = size.width > 0 ? size.width : frame().width();
    // A supplied layout keeps its own line places, so its height does not depend on the width
    // asked for.
    if (const RichTextLayout* layout = shownLayout()) return {width, layout->boundingSize().height + in.top + in.bottom};
    // Empty text still gets one line: at 17 points with the default insets, 20.4 + 8 + 8 = 36.4.
    return {width, std::max(layoutIn(width).size.height, TextMetric::lineHeight(font())) + in.top + in.bottom};
}

double TextView::contentHeight() const { return sizeThatFits({frame().width(), 0}).height; }

void TextView::setContentOffsetY(double offset) {
    assertMainQueue("TextView::setContentOffsetY");
    // Content 100 high in a view 60 high scrolls from 0 to 40. The inner max covers content
    // shorter than the view, where clamp would otherwise get an upper bound below its lower one.
    contentOffsetY_ = std::clamp(offset, 0.0, std::max(0.0, contentHeight() - frame().height()));
}

// Deliberately past the limit; the clamp brings it back to the last valid offset.
void TextView::scrollToEnd() { setContentOffsetY(contentHeight()); }

std::vector<DetectedLink> TextView::links() const {
    if (!detectsLinks_ || secureTextEntry()) return {};
    const RichTextLayout* layout = shownLayout();
    if (!layout) return LinkDetector::detect(textUtf16());
    std::vector<DetectedLink> found;
    const StyledText& text = layout->text();
    // Joins neighbouring units with an equal link into one range. Units linked A, A, none, B give
    // A at 0 with length 2 and B at 3 with length 1; touching links to the same address come out
    // as one.
    for (size_t start = 0; start < text.length();) {
        const std::optional<std::string> link = text.linkAt(start);
        size_t end = start + 1;
        while (end < text.length() && text.linkAt(end) == link) ++end;
        if (link) found.push_back({{start, end - start}, *link});
        start = end;
    }
    return found;
}

// With a width of 200, an offset of 30 and the default insets, the box starts at x 5 and y -22 and
// is 190 wide.
Rect TextView::textBox() const { return Rect{0, -contentOffsetY_, frame().width(), contentHeight()}.inset(textInsets()); }

std::vector<TextRun> TextView::shownRuns() const {
    if (textUtf16().empty()) return {{placeholder(), font(), Color::lightGray()}};
    StyledText styled(shownText());
    for (const DetectedLink& link : links()) {
        styled.setColor(tintColor(), link.range);
        styled.setLink(link.address, link.range);
    }
    return styled.runs(font(), textColor());
}

std::optional<Rect> TextView::characterRect(size_t index) const {
    const Rect box = textBox();
    if (const RichTextLayout* layout = shownLayout()) {
        const auto rect = layout->characterRect(index);
        // The layout answers relative to its own origin, so its rectangle is moved to the scrolled
        // box.
        return rect ? std::optional<Rect>(rect->offsetBy(box.minX(), box.minY())) : std::nullopt;
    }
    const TextLayout layout = layoutIn(frame().width());
    double top = box.minY();
    for (const TextLine& line : layout.lines) {
        for (const PlacedGlyph& glyph : line.glyphs) {
            // Zero-width characters, newlines and spaces dropped at a line's end have no
            // rectangle, so they give none.
            if (glyph.index == index && glyph.advance > 0) return Rect{box.minX() + glyph.x, top, glyph.advance, line.height};
        }
        top += line.height;
    }
    return std::nullopt;
}

bool TextView::handleTap(Point point) {
    // Links open only in a view that cannot be edited; in an editable one a tap is ordinary input.
    if (editable_ || !detectsLinks_) return TextInput::handleTap(point);
    const Rect box = textBox();
    // The box's origin already includes the scroll offset, so scrolled text needs no further
    // correction.
    const Point inBox{point.x - box.minX(), point.y - box.minY()};
    const RichTextLayout* layout = shownLayout();
    const auto nearest = layout ? layout->characterIndexAt(inBox) : layoutIn(frame().width()).characterIndexAt(inBox, box.size);
    if (!nearest) return TextInput::handleTap(point);
    // The nearest character is not enough: a tap beside a line's last link is no tap on it.
    const auto rect = characterRect(*nearest);
    if (!rect || !rect->contains(point)) return TextInput::handleTap(point);
    const size_t index = *nearest;
    for (const DetectedLink& link : links()) {
        if (index < link.range.location || index >= link.range.end()) continue;
        // A layout's own links come from elsewhere: only what the detector would open opens.
        if (!LinkDetector::isOpenable(link.address)) break;
        auto d = delegate();
        if (!d || d->shouldInteractWithURL(*this, link.address, link.range)) Application::current().openURL(link.address);
        // The tap is used up even when the delegate refuses to open the address.
        return true;
    }
    return TextInput::handleTap(point);
}

void TextView::draw(Canvas& canvas) const {
    View::draw(canvas);
    const Rect box = textBox();
    // Paired with the restore at the end, so the clips set here do not reach later drawing.
    canvas.save();
    canvas.clip({0, 0, frame().width(), frame().height()}, cornerRadius());
    // Text taller than the view scrolls inside its text area: the padding above and below, along the field's
    // border, never shows a sliver of the lines scrolled past.
    if (contentHeight() > frame().height()) {
        const EdgeInsets in = textInsets();
        canvas.clip({0, in.top, frame().width(), std::max(0.0, frame().height() - in.top - in.bottom)}, 0);
    }
    if (const RichTextLayout* layout = shownLayout()) {
        layout->draw(canvas, box.origin);
    } else {
        const std::vector<TextRun> runs = shownRuns();
        // The layout's glyphs refer to runs by index, so drawText must get the very vector that
        // was laid out.
        canvas.drawText(TextMetric::layout(runs, box.width(), 0, LineBreak::WordWrap), runs, box, alignment());
    }
    canvas.restore();
}

}  // namespace platform::ui
