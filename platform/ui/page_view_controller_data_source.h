#pragma once
// What a page container asks of whoever supplies its pages: the page before and after the one shown (none
// at either end) and what its dots show. Held weakly; main queue.
#include <memory>

namespace platform::ui {

class PageViewController;
class ViewController;

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // A new page to show before or after page; nullptr: there is none that way.
    virtual std::shared_ptr<ViewController> pageBefore(PageViewController& container, ViewController& page) = 0;
    virtual std::shared_ptr<ViewController> pageAfter(PageViewController& container, ViewController& page) = 0;
    // How many dots the indicator shows (0: no indicator) and which one is current.
    virtual int presentationCount(PageViewController&) { return 0; }
    virtual int presentationIndex(PageViewController&) { return 0; }
};

}  // namespace platform::ui
