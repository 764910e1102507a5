#pragma once
// The row of dots under paged content: one dot per page, the current one solid. Shows nothing with no
// pages. Not interactive. Owned by its superview; main queue only.
#include "platform/ui/view.h"

namespace platform::ui {

class PageControl : public View {
public:
    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;

    PageControl();

    int numberOfPages() const { return numberOfPages_; }
    int currentPage() const { return currentPage_; }
    // Negative counts are none; the current page is kept within the count.
    void show(int numberOfPages, int currentPage);

    std::string kindName() const override { return "PageControl"; }
    std::string dumpDetails() const override;
    void draw(Canvas& canvas) const override;

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
};

}  // namespace platform::ui
