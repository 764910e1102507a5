#pragma once
// A container of pages side by side that the user moves through one page at a time, horizontally: a swipe
// asks the data source for the page after (or before) the one shown and, when it gives one, changes to it
// as one transition (the old page leaves the container, the new one appears). It keeps only the page it
// shows, as a child screen whose view fills it; the dots of its indicator show the data source's count,
// none when the count is 0. Made with ViewController::create; main queue only.
#include <memory>

#include "platform/ui/page_view_controller_data_source.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class PageControl;

class PageViewController : public ViewController {
public:
    enum class Direction { Forward, Reverse };
    static constexpr double kIndicatorHeight = 37;

    std::shared_ptr<ViewController> currentPage() const { return page_; }
    void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    // Shows page in place of the one shown (nullptr: none) without asking the data source for it, and
    // asks it for the indicator again. Off screen the change is made at once; on screen it is a transition.
    void setPage(std::shared_ptr<ViewController> page, bool animated);
    // The user's swipe: Forward brings the page after the one shown, Reverse the one before. Answers
    // whether there was one; with no page shown, or while a page change is under way, nothing moves.
    bool userSwipes(Direction direction);
    std::shared_ptr<PageControl> pageControl();

protected:
    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void layoutChildren() override;
    void prepareChildrenForAppearance() override;

private:
    // Makes page the one kept and shown; answers the one it replaces.
    std::shared_ptr<ViewController> adopt(std::shared_ptr<ViewController> page);
    void release(const std::shared_ptr<ViewController>& page);
    void installPageView();
    void refreshIndicator();

    std::shared_ptr<ViewController> page_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::shared_ptr<PageControl> indicator_;
    int changesUnderWay_ = 0;
};

}  // namespace platform::ui
