// How a web view is drawn: a grey panel with its address bar, since no page content exists here.
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/web_view.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

void WebView::draw(Canvas& canvas) const {
    View::draw(canvas);
    const double width = frame().width();
    constexpr double kInset = 8;
    constexpr double kBarHeight = 30;
    canvas.fillRect({0, 0, width, frame().height()}, Color::rgb(0xF2F2F7));
    canvas.fillRect({kInset, kInset, width - 2 * kInset, kBarHeight}, Color::white(), 8);
    const Font font = Font::system(12);
    const std::string address = currentAddress().value_or("(no page)");
    const TextLayout layout = TextMetric::layout(address, font, width - 4 * kInset, 1, LineBreak::TruncateTail);
    canvas.drawText(layout, {TextRun{address, font, Color::darkGray()}},
                    {2 * kInset, kInset + (kBarHeight - layout.size.height) / 2, width - 4 * kInset, layout.size.height},
                    TextAlignment::Center);
    if (loading()) {
        const std::string loadingNote = systemText(SystemText::Loading);
        const TextLayout note = TextMetric::layout(loadingNote, font, width, 1, LineBreak::TruncateTail);
        canvas.drawText(note, {TextRun{loadingNote, font, Color::gray()}},
                        {0, kInset * 2 + kBarHeight, width, note.size.height}, TextAlignment::Center);
    }
}

}  // namespace platform::ui
