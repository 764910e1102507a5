/*
 * Feeds a list of pictures to a cover-flow carousel and opens the current one in the viewer. The
 * carousel pulls what it needs from this screen: the item count, a view per index and its layout
 * options. Item views get a fixed frame worked out from the carousel's size when they are made, so
 * the layout pass compares that size with the one last recorded and reloads on a difference. The
 * picture list is set in the constructor and not changed afterwards, so indexes stay valid.
 */
#include "shell/MySlideShowCarouselViewController.h"

#include <cmath>

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "shell/PictureInViewer.h"

namespace tandivo {

using namespace platform::ui;

MySlideShowCarouselViewController::MySlideShowCarouselViewController(std::string title,
                                                                     std::vector<platform::media::Image> images)
    : givenTitle_(std::move(title)), objectsToShow_(std::move(images)) {}

void MySlideShowCarouselViewController::viewDidLoad() {
    std::weak_ptr<MySlideShowCarouselViewController> weak =
        std::static_pointer_cast<MySlideShowCarouselViewController>(shared_from_this());
    myCarousel_ = std::make_shared<Carousel>();
    myCarousel_->setIdentifier("myCarousel");
    myCarousel_->setFrame(view()->bounds());
    myCarousel_->setDataSource(weak);
    myCarousel_->setDelegate(weak);
    myCarousel_->setType(Carousel::Type::CoverFlow2);
    view()->addSubview(myCarousel_);
    // Recorded now so that a first layout pass with unchanged bounds does not reload the carousel
    // for nothing.
    itemsMadeFor_ = myCarousel_->frame().size;
}

void MySlideShowCarouselViewController::viewWillAppear(bool animated) {
    myCarousel_->setHidden(false);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

// Paired with viewWillAppear, which shows the carousel again; dropping either half would leave it
// hidden on return or visible while the screen goes away.
void MySlideShowCarouselViewController::viewWillDisappear(bool) { myCarousel_->setHidden(true); }

void MySlideShowCarouselViewController::viewDidLayoutSubviews() {
    myCarousel_->setFrame(view()->bounds());
    // Items are sized from the carousel: when its size changed, made again for the new one.
    if (myCarousel_->frame().size != itemsMadeFor_) {
        itemsMadeFor_ = myCarousel_->frame().size;
        myCarousel_->reloadData();
    }
}

int MySlideShowCarouselViewController::numberOfItems(Carousel&) { return static_cast<int>(objectsToShow_.size()); }

std::shared_ptr<View> MySlideShowCarouselViewController::viewForItem(Carousel& carousel, int index,
                                                                     std::shared_ptr<View>) {
    // Checked before the cast to size_t, which would turn a negative index into a huge one.
    if (index < 0 || index >= static_cast<int>(objectsToShow_.size())) return nullptr;
    // Rounded down to whole units: a carousel of 375 by 667 gives items of 281 by 533 (from 281.25
    // and 533.6). AspectFit then fits the whole picture inside without distorting it.
    const Rect frame{0, 0, std::floor(carousel.frame().width() * kItemWidthShare),
                     std::floor(carousel.frame().height() * kItemHeightShare)};
    auto item = std::make_shared<View>(frame);
    auto picture = std::make_shared<ImageView>(objectsToShow_[static_cast<size_t>(index)]);
    picture->setFrame(frame);
    picture->setContentMode(ContentMode::AspectFit);
    item->addSubview(picture);
    return item;
}

double MySlideShowCarouselViewController::valueForOption(Carousel&, CarouselOption option, double defaultValue) {
    if (option == CarouselOption::Spacing) {
        platform::systemLog(platform::format("Spacing %f default value", {defaultValue}));
        return kItemSpacing;
    }
    // Options other than spacing keep the carousel's default, narrowed to float precision on the
    // way, so a default of 0.1 comes back as roughly 0.1000000015.
    return static_cast<float>(defaultValue);
}

// Goes by the carousel's current item, not the index passed in. The range check also covers an
// empty list, where no index can pass.
void MySlideShowCarouselViewController::didSelectItem(Carousel& carousel, int) {
    const int current = carousel.currentItemIndex();
    if (current < 0 || current >= static_cast<int>(objectsToShow_.size())) return;
    showPictureInViewer(objectsToShow_[static_cast<size_t>(current)], *this, name());
}

}  // namespace tandivo
