/*
 * Keeps the current page inside the count and draws the pair as a centred row of dots, hiding
 * itself when there are none.
 */
#include "platform/ui/page_control.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace platform::ui {

PageControl::PageControl() {
    setUserInteractionEnabled(false);
    setHidden(true);
}

void PageControl::show(int numberOfPages, int currentPage) {
    numberOfPages_ = std::max(0, numberOfPages);
    // std::clamp needs its low bound no higher than its high one, so zero pages, which would give
    // 0 and -1, is handled apart.
    currentPage_ = numberOfPages_ == 0 ? 0 : std::clamp(currentPage, 0, numberOfPages_ - 1);
    setHidden(numberOfPages_ == 0);
}

std::string PageControl::dumpDetails() const {
    return " " + std::to_string(currentPage_ + 1) + "/" + std::to_string(numberOfPages_);
}

void PageControl::draw(Canvas& canvas) const {
    View::draw(canvas);
    // One gap fewer than dots: 3 pages take 3 * 7 + 2 * 9 = 39.
    const double rowWidth = numberOfPages_ * kDotSize + std::max(0, numberOfPages_ - 1) * kDotSpacing;
    const double x0 = (frame().width() - rowWidth) / 2;
    const double y = (frame().height() - kDotSize) / 2;
    for (int i = 0; i < numberOfPages_; ++i) {
        const Color dot = i == currentPage_ ? Color::darkGray() : Color::lightGray().withAlpha(0.6);
        canvas.fillEllipse({x0 + i * (kDotSize + kDotSpacing), y, kDotSize, kDotSize}, dot);
    }
}

}  // namespace platform::ui
