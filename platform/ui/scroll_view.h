#pragma once
// A view whose content is larger than itself: the content offset is the bounds origin, the content size
// and insets bound where the user can scroll. Clips its content. Main queue only.
#include <memory>

#include "platform/ui/scroll_view_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {

class ScrollView : public View {
public:
    ScrollView();

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    Point contentOffset() const { return bounds().origin; }
    // Moves the content (not limited to the scrollable range, as in code on the phone) and tells the delegate.
    void setContentOffset(Point offset, bool animated = false);
    // A drag of the user: moves the content by dy points within the scrollable range.
    void scrollBy(double dy);
    double minOffsetY() const { return -contentInset_.top; }
    double maxOffsetY() const;

    void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }
    std::string kindName() const override { return "ScrollView"; }

protected:
    virtual void didScroll();

private:
    Size contentSize_;
    EdgeInsets contentInset_;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace platform::ui
