#pragma once
// What a carousel asks of and tells its delegate: the value of each layout option and the item the user
// selected. Held weakly; main queue.
namespace platform::ui {

class Carousel;

enum class CarouselOption {
    Spacing,       // the distance between neighbouring items, as a fraction of the current item's width
    VisibleItems,  // how many items around the current one (it included) have views
};

class CarouselDelegate {
public:
    virtual ~CarouselDelegate() = default;
    // The value to use for option; defaultValue is the carousel's own for its type.
    virtual double valueForOption(Carousel&, CarouselOption, double defaultValue) { return defaultValue; }
    // The user tapped the item at index, which is the current item by then.
    virtual void didSelectItem(Carousel&, int /*index*/) {}
};

}  // namespace platform::ui
