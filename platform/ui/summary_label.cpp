/*
 * Sets up a label that cuts its tail after a number of lines, and judges whether a drawn layout
 * was allowed to be cut.
 */
#include "platform/ui/summary_label.h"

#include <algorithm>

#include "platform/ui/text_metric.h"

namespace platform::ui {

SummaryLabel::SummaryLabel(int lines) {
    setNumberOfLines(lines);
    setLineBreak(LineBreak::TruncateTail);
}

void SummaryLabel::fitLinesToHeight() {
    // The cast drops a partly fitting line: height 50 with lines of 20 gives 2, and height 10
    // gives 0, raised to 1.
    setNumberOfLines(std::max(1, static_cast<int>(frame().height() / TextMetric::lineHeight(font()))));
}

bool SummaryLabel::cutAllowed(const View& view, const TextLayout& layout) {
    return !layout.truncated || layout.lines.size() <= 1 || dynamic_cast<const SummaryLabel*>(&view) != nullptr;
}

}  // namespace platform::ui
