// How a web view is drawn: its address bar over a page as a member glimpses it (a heading, an image, lines
// of text), since no page content is rendered here.
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/web_view.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

// Ends in one of three pictures: the bar with a loading note, the bar alone when there is no page,
// or the bar over a sketched page. Loading is tested first, so a reload hides the sketch.
void WebView::draw(Canvas& canvas) const {
    View::draw(canvas);
    const double width = frame().width();
    constexpr double kInset = 8;
    constexpr double kBarHeight = 30;
    canvas.fillRect({0, 0, width, frame().height()}, Color::rgb(0xF2F2F7));
    canvas.fillRect({kInset, kInset, width - 2 * kInset, kBarHeight}, Color::white(), 8);
    const Font font = Font::system(12);
    const std::string address = currentAddress().value_or("(no page)");
    // Four insets are 32 points: 8 outside the bar and 8 inside it, on both sides.
    const TextLayout layout = TextMetric::layout(address, font, width - 4 * kInset, 1, LineBreak::TruncateTail);
    canvas.drawText(layout, {TextRun{address, font, Color::darkGray()}},
                    {2 * kInset, kInset + (kBarHeight - layout.size.height) / 2, width - 4 * kInset, layout.size.height},
                    TextAlignment::Center);
    // 16 + 30 puts the page at 46, one inset below the bar.
    const double pageTop = kInset * 2 + kBarHeight;
    if (loading()) {
        const std::string loadingNote = systemText(SystemText::Loading);
        const TextLayout note = TextMetric::layout(loadingNote, font, width, 1, LineBreak::TruncateTail);
        canvas.drawText(note, {TextRun{loadingNote, font, Color::gray()}},
                        {0, pageTop, width, note.size.height}, TextAlignment::Center);
        return;
    }
    if (!currentAddress()) return;
    canvas.fillRect({0, pageTop, width, frame().height() - pageTop}, Color::white());
    const double textWidth = width - 4 * kInset;
    double y = pageTop + 2 * kInset;
    canvas.fillRect({2 * kInset, y, textWidth * 0.6, 18}, Color::rgb(0x3A3A3C), 3);
    // The heading starts at 62, so the image starts at 62 + 18 + 16 = 96.
    y += 18 + 2 * kInset;
    canvas.fillRect({2 * kInset, y, textWidth, textWidth * 0.45}, Color::rgb(0xC9DDEB), 6);
    y += textWidth * 0.45 + 2 * kInset;
    // Widths as shares of the text column; the 0.0 draws nothing but still takes its 16 points,
    // leaving a gap between two paragraphs.
    constexpr double kLineShares[] = {1.0, 0.95, 0.9, 1.0, 0.7, 0.0, 1.0, 0.85, 0.92, 0.5};
    for (double share : kLineShares) {
        // Stops at the first line that would not fit whole above the bottom edge.
        if (y + 8 > frame().height()) break;
        if (share > 0) canvas.fillRect({2 * kInset, y, textWidth * share, 8}, Color::rgb(0xD1D1D6), 4);
        y += 16;
    }
}

}  // namespace platform::ui
