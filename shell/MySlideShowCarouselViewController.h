#pragma once
// The pictures of a slide show in a cover-flow carousel: one item per picture at three quarters of the
// carousel's width and four fifths of its height, closely stacked; selecting an item opens the current
// picture in the full-screen image viewer. Nothing in the application opens it yet: whoever does pushes it
// onto a navigation stack. Made with ViewController::create; main queue only.
#include <memory>
#include <string>
#include <vector>

#include "platform/media/image.h"
#include "platform/ui/carousel.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"

namespace tandivo {

class MySlideShowCarouselViewController : public platform::ui::ViewController,
                                          public platform::ui::CarouselDataSource,
                                          public platform::ui::CarouselDelegate {
public:
    static constexpr double kItemSpacing = 0.4;
    static constexpr double kItemWidthShare = 0.75;
    static constexpr double kItemHeightShare = 0.8;

    // title is kept and shown nowhere.
    MySlideShowCarouselViewController(std::string title, std::vector<platform::media::Image> images);

    const std::string& givenTitle() const { return givenTitle_; }
    const std::vector<platform::media::Image>& objectsToShow() const { return objectsToShow_; }
    std::shared_ptr<platform::ui::Carousel> myCarousel() const { return myCarousel_; }

    int numberOfItems(platform::ui::Carousel& carousel) override;
    // Always a new item view: a spare one is not filled again.
    std::shared_ptr<platform::ui::View> viewForItem(platform::ui::Carousel& carousel, int index,
                                                    std::shared_ptr<platform::ui::View> reusing) override;
    double valueForOption(platform::ui::Carousel& carousel, platform::ui::CarouselOption option,
                          double defaultValue) override;
    void didSelectItem(platform::ui::Carousel& carousel, int index) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::string givenTitle_;
    std::vector<platform::media::Image> objectsToShow_;
    std::shared_ptr<platform::ui::Carousel> myCarousel_;
    // The carousel's size the items were made for.
    platform::ui::Size itemsMadeFor_;
};

}  // namespace tandivo
