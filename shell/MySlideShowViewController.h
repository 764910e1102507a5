#pragma once
// A slide show of pictures, one page each, that the user swipes through sideways; the navigation bar's
// right-hand item counts the page on screen ("2/5") and no dots are shown. Pages are made on demand and
// kept only by the page container while they show. Nothing in the application opens it yet: whoever does
// pushes it onto a navigation stack. Made with ViewController::create; main queue only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/image.h"
#include "platform/ui/page_view_controller_data_source.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class PageViewController;
}

namespace tandivo {

class MySlideShowPageViewController;

class MySlideShowViewController : public platform::ui::ViewController,
                                  public platform::ui::PageViewControllerDataSource {
public:
    // title is kept and shown nowhere.
    MySlideShowViewController(std::string title, std::vector<platform::media::Image> images);

    const std::string& givenTitle() const { return givenTitle_; }
    const std::vector<platform::media::Image>& objectsToShow() const { return objectsToShow_; }
    uint64_t currentPageIndex() const { return currentPageIndex_; }
    std::shared_ptr<platform::ui::PageViewController> pageController() const { return pageController_; }
    std::shared_ptr<platform::ui::View> pageView() const { return pageView_; }
    // The deferred overlay, "Waiting..." unless told otherwise.
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    // A new page of the picture at index, knowing its index and the last one; nullptr outside the pictures.
    std::shared_ptr<MySlideShowPageViewController> getPageAtIndex(int64_t index);
    // The counter shows the page at index as on screen.
    void updatePageIndex(int64_t index);
    // Back to the root of the navigation stack, or one screen back; animated.
    void close();
    void goBack();
    void updateColors();

    std::shared_ptr<platform::ui::ViewController> pageBefore(platform::ui::PageViewController& container,
                                                             platform::ui::ViewController& page) override;
    std::shared_ptr<platform::ui::ViewController> pageAfter(platform::ui::PageViewController& container,
                                                            platform::ui::ViewController& page) override;
    int presentationCount(platform::ui::PageViewController& container) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // The index of a page of this slide show (the counter's page when it is none).
    int64_t indexOf(platform::ui::ViewController& page) const;

    std::string givenTitle_;
    std::vector<platform::media::Image> objectsToShow_;
    uint64_t currentPageIndex_ = 0;
    std::shared_ptr<platform::ui::PageViewController> pageController_;
    std::shared_ptr<platform::ui::View> pageView_;
    ScreenProgressOverlay overlay_{ScreenProgressOverlay::Form::Deferred, "Waiting..."};
};

}  // namespace tandivo
