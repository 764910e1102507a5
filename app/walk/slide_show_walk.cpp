/*
 * Drives one phone through a slide show and then a carousel of the same three generated pictures,
 * checking what the screens show along the way. start() makes the phone and a navigation stack
 * with a plain root screen; steps() then returns closures that work on that stack when they are
 * run. They depend on their order, since a step begins on the screen the one before it left: the
 * viewer opened from the slide show is still up when the carousel step begins. A step answers with
 * an empty string when all is well, otherwise with a text saying what was wrong.
 */
#include "app/walk/slide_show_walk.h"

#include "app/walk/screens_walk.h"
#include "messaging_ui/MyImageViewController.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/carousel.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/page_view_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "shell/MySlideShowCarouselViewController.h"
#include "shell/MySlideShowPageViewController.h"
#include "shell/MySlideShowViewController.h"

namespace tandivo::app {

using namespace platform::ui;
using platform::media::Image;
using platform::media::Rgba;

namespace {

// A picture of width × height on background with a disc of colour in its middle, a third of its short side.
Image slide(int width, int height, Rgba background, Rgba disc) {
    Image picture(width, height, background);
    // Integer division rounds down: a 600 × 400 picture gets a radius of 133 around (300, 200).
    // Squared distances are compared, so no root is needed, and a pixel exactly 133 away keeps the
    // background.
    const int radius = std::min(width, height) / 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2, dy = y - height / 2;
            if (dx * dx + dy * dy < radius * radius) picture.setPixel(x, y, disc);
        }
    }
    return picture;
}

// A landscape, a portrait and a square picture.
std::vector<Image> slides() {
    // The three widths differ on purpose of the last step, which knows the second picture by its
    // width of 300; keep them distinct and in this order.
    return {slide(600, 400, Rgba{0x9C, 0xC9, 0xE8, 0xFF}, Rgba{0xF7, 0xD0, 0x4A, 0xFF}),
            slide(300, 450, Rgba{0x74, 0xBD, 0x91, 0xFF}, Rgba{0xF9, 0xFA, 0xFB, 0xFF}),
            slide(500, 500, Rgba{0x8E, 0x2C, 0x48, 0xFF}, Rgba{0xF5, 0xA6, 0x23, 0xFF})};
}

// The image viewer the stack presents, or none.
std::shared_ptr<MyImageViewController> viewerOver(NavigationController& stack) {
    // The viewer is looked for as the top screen of a navigation controller of its own, not as the
    // presented screen itself. Casting a null pointer gives null, so nothing presented and another
    // kind of screen both end as null.
    auto viewerStack = std::dynamic_pointer_cast<NavigationController>(stack.presentedViewController());
    return viewerStack ? std::dynamic_pointer_cast<MyImageViewController>(viewerStack->topViewController()) : nullptr;
}

}  // namespace

SlideShowWalk::SlideShowWalk(platform::World& world) : world_(world) {}

SlideShowWalk::~SlideShowWalk() {
    // Without a start() there is no phone and no stack to release.
    if (!phone_) return;
    // The screens belong to the phone: they go on its main queue, before it does.
    phone_->runAsMain([&] { stack_.reset(); });
    // Members are destroyed after this body ends, so phone_ still exists while the world drains.
    world_.drain();
}

// Must run before steps(), which copies the phone's pointer into the steps, and whose closures use
// stack_ unchecked.
std::string SlideShowWalk::start() {
    phone_ = world_.makeDevice("slides");
    phone_->runAsMain([&] {
        auto root = ViewController::create<ViewController>();
        root->setTitle("Diapositive");
        // The root screen stays at the bottom, so the carousel step can pop the slide show and
        // still have a screen to push onto.
        stack_ = ViewController::create<NavigationController>(root);
        Application::current().mainWindow()->setRootViewController(stack_);
    });
    world_.drain();
    return "";
}

// The closures hold this and the steps a raw pointer to the phone, so the walk has to outlive the
// steps it returns.
std::vector<ScreensWalkStep> SlideShowWalk::steps() {
    // Looks at the top of the stack anew at each call, giving null when another screen is there.
    // The two helpers below hold a copy of this closure, since they run after steps() has returned
    // and its locals are gone.
    auto slideShow = [this] { return std::dynamic_pointer_cast<MySlideShowViewController>(stack_->topViewController()); };
    auto shownPage = [slideShow] {
        auto show = slideShow();
        return show ? std::dynamic_pointer_cast<MySlideShowPageViewController>(show->pageController()->currentPage())
                    : nullptr;
    };
    // Gives an empty string when there is no slide show or no item on the right, so a comparison
    // with "1/3" fails instead of reading a missing item.
    auto counter = [slideShow] {
        auto show = slideShow();
        return show && !show->navigationItem().rightItems().empty() ? show->navigationItem().rightItems().front().title
                                                                     : std::string();
    };
    std::vector<ScreensWalkStep> walk = {
        {"slide-show-page-1", "A slide show of three pictures: the first page, its picture centred, \"1/3\" on the "
                              "right of the bar, no page dots.",
         [this, counter] {
             stack_->push(ViewController::create<MySlideShowViewController>("Diapositive del giro", slides()), false);
             world_.drain();
             return walkCheck(counter() == "1/3", "the counter reads \"" + counter() + "\"");
         }},
        {"slide-show-page-3", "Two swipes: the third page, a square picture, \"3/3\"; a further swipe offers no page.",
         [this, slideShow, counter] {
             auto show = slideShow();
             if (!show) return std::string("no slide show");
             // Overwritten at each turn, so it ends with the answer to the last swipe. From page 1
             // the first two swipes reach pages 2 and 3 and the third must find none; had an early
             // swipe failed, the counter check below would show it.
             bool third = false;
             for (int swipe = 0; swipe < 3; ++swipe) {
                 third = show->pageController()->userSwipes(PageViewController::Direction::Forward);
                 world_.drain();
             }
             if (third) return std::string("a third swipe found a page");
             return walkCheck(counter() == "3/3", "the counter reads \"" + counter() + "\"");
         }},
        {"slide-show-zoomed", "The third page pinched to twice its size: still centred (the bottom inset one more "
                              "than the top).",
         [shownPage] {
             auto page = shownPage();
             if (!page) return std::string("no page");
             page->scrollView()->userPinches(2);
             // Marks the layout as due and carries it out at once, so the insets read next belong
             // to the zoomed picture. A top inset of 20, for example, needs a bottom one of 21 to
             // pass.
             page->view()->setNeedsLayout();
             page->view()->layoutIfNeeded();
             const auto insets = page->scrollView()->contentInset();
             return walkCheck(insets.bottom == insets.top + 1, "the zoomed picture is not centred");
         }},
        {"slide-show-viewer", "The picture tapped: the full-screen image viewer over the slide show.",
         [this, shownPage] {
             auto page = shownPage();
             if (!page) return std::string("no page");
             page->buttonClicked();
             world_.drain();
             return walkCheck(viewerOver(*stack_) != nullptr, "no image viewer");
         }},
        {"carousel", "Back, then the carousel of the same pictures: the first in front, the others stacked "
                     "behind it to the right.",
         [this] {
             // Relies on the viewer left open by the step before. It is dismissed first, then the
             // slide show popped, so the carousel lies directly on the root screen.
             stack_->presentedViewController()->dismiss(false);
             stack_->pop(false);
             stack_->push(ViewController::create<MySlideShowCarouselViewController>("Diapositive del giro", slides()), false);
             return std::string();
         }},
        {"carousel-second", "A swipe: the second picture comes to the front, the first behind it on the left.",
         [this] {
             auto carousel = std::dynamic_pointer_cast<MySlideShowCarouselViewController>(stack_->topViewController());
             if (!carousel) return std::string("no carousel");
             Application::current().layoutNow();
             // Items count from 0: one swipe from the first picture, index 0, must make index 1
             // current.
             carousel->myCarousel()->userSwipes(1);
             return walkCheck(carousel->myCarousel()->currentItemIndex() == 1, "the second picture is not current");
         }},
        {"carousel-viewer", "The picture in front selected: the image viewer on it.",
         [this] {
             auto carousel = std::dynamic_pointer_cast<MySlideShowCarouselViewController>(stack_->topViewController());
             if (!carousel) return std::string("no carousel");
             // Calls the selection handler directly with index 1, the picture the previous step
             // brought to the front.
             carousel->didSelectItem(*carousel->myCarousel(), 1);
             world_.drain();
             auto viewer = viewerOver(*stack_);
             return walkCheck(viewer && viewer->image() && viewer->image()->width() == 300,
                              "no viewer on the second picture");
         }},
    };
    // Set in one place for the whole list; the pointer is borrowed, and phone_ keeps the
    // ownership.
    for (auto& step : walk) step.device = phone_.get();
    return walk;
}

}  // namespace tandivo::app
