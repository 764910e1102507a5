#include "platform/ui/scroll_view.h"

#include <algorithm>

#include "platform/runtime/device.h"

namespace platform::ui {

ScrollView::ScrollView() { setClipsToBounds(true); }

void ScrollView::setContentSize(Size size) {
    assertMainQueue("ScrollView::setContentSize");
    contentSize_ = size;
}

void ScrollView::setContentInset(EdgeInsets insets) {
    assertMainQueue("ScrollView::setContentInset");
    contentInset_ = insets;
    setNeedsLayout();
}

double ScrollView::maxOffsetY() const {
    return std::max(minOffsetY(), contentSize_.height + contentInset_.bottom - frame().height());
}

void ScrollView::setContentOffset(Point offset, bool) {
    assertMainQueue("ScrollView::setContentOffset");
    if (offset == contentOffset()) return;
    setBoundsOrigin(offset);
    setNeedsLayout();
    didScroll();
}

void ScrollView::scrollBy(double dy) {
    assertMainQueue("ScrollView::scrollBy");
    const double y = std::clamp(contentOffset().y + dy, minOffsetY(), maxOffsetY());
    setContentOffset({contentOffset().x, y});
}

void ScrollView::didScroll() {
    auto self = shared_from_this();
    if (auto d = scrollDelegate_.lock()) d->didScroll(*this);
}

}  // namespace platform::ui
