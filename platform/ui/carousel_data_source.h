#pragma once
// What a carousel asks of whoever supplies its items: how many there are and the view of each. Held
// weakly; main queue.
#include <memory>

namespace platform::ui {

class Carousel;
class View;

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItems(Carousel& carousel) = 0;
    // The view of the item at index, sized by the data source (the carousel places it). reusing is the view
    // of an item gone out of sight, which may be filled again and answered, or nullptr when none is spare.
    // nullptr: the item shows nothing.
    virtual std::shared_ptr<View> viewForItem(Carousel& carousel, int index, std::shared_ptr<View> reusing) = 0;
};

}  // namespace platform::ui
