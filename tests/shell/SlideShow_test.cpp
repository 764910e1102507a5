// The slide show and its pages: the counter following the page on screen through swipes, no page and
// "1/0" when empty, zoomed pages kept centred, the picture opened in the viewer over the slide show, pages
// that do not keep their slide show; and the carousel of the same pictures: its item sizes, a new view
// for every item, the spacing, and selection opening the current picture.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messaging_ui/MyImageViewController.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/page_view_controller.h"
#include "platform/ui/scroll_view.h"
#include "shell/MySlideShowCarouselViewController.h"
#include "shell/MySlideShowPageViewController.h"
#include "shell/MySlideShowViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using platform::media::Image;
using platform::media::Rgba;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// Three pictures told apart by their sizes: a landscape, a portrait and a square one.
std::vector<Image> threePictures() {
    // The widths 600, 300 and 500 all differ, so a single width check tells which picture a page
    // or the viewer holds. A replacement picture has to keep its width distinct from the other
    // two.
    return {Image(600, 400, Rgba{0x9C, 0xC9, 0xE8, 0xFF}), Image(300, 450, Rgba{0x74, 0xBD, 0x91, 0xFF}),
            Image(500, 500, Rgba{0xF7, 0xD0, 0x4A, 0xFF})};
}

class SlideShowTest : public ShellScreenTest {
public:
    std::shared_ptr<MySlideShowViewController> showSlides(std::vector<Image> pictures) {
        return stack.push([&] { return ViewController::create<MySlideShowViewController>("Holiday", pictures); });
    }
    // The counter's text on the navigation bar.
    std::string counter() {
        // Without an item named pageCounter the result is empty text, so a missing counter fails a
        // comparison such as "1/3" instead of dereferencing null.
        auto item = robot.find("pageCounter");
        return item ? item->displayedText() : "";
    }
    std::shared_ptr<MySlideShowPageViewController> page(const std::shared_ptr<MySlideShowViewController>& slides) {
        // Stays null when there is no current page, because the cast of a null pointer gives null.
        // Tests that go on to use the page assert it first.
        std::shared_ptr<MySlideShowPageViewController> shown;
        onMain([&] {
            shown = std::dynamic_pointer_cast<MySlideShowPageViewController>(slides->pageController()->currentPage());
        });
        return shown;
    }
    // The picture shown by the image viewer the stack presents, if one does.
    std::optional<Image> viewerPicture() {
        std::optional<Image> picture;
        // The optional stays empty in three cases: nothing is presented, what is presented is not
        // a navigation stack, or the top of that stack is another kind of screen. The early return
        // leaves the lambda, not the helper.
        onMain([&] {
            auto viewerStack = std::dynamic_pointer_cast<NavigationController>(stack.navigation->presentedViewController());
            if (!viewerStack) return;
            if (auto viewer = std::dynamic_pointer_cast<MyImageViewController>(viewerStack->topViewController())) {
                picture = viewer->image();
            }
        });
        return picture;
    }

    // Lives as long as the fixture, so the counts taken from it cover the whole test and not just
    // the last action.
    platform::LogCapture log;
};

TEST_F(SlideShowTest, TheCounterFollowsThePageOnScreenThroughSwipes) {
    auto slides = showSlides(threePictures());
    EXPECT_EQ(counter(), "1/3");
    onMain([&] { EXPECT_TRUE(slides->pageController()->pageControl()->hidden()) << "no page dots"; });
    EXPECT_EQ(slides->givenTitle(), "Holiday");
    EXPECT_FALSE(robot.existsText("Holiday")) << "the title is kept, not shown";
    stack.snapshot("slide-show-page-1.png");

    ASSERT_TRUE(robot.swipePage(slides->pageController()));
    EXPECT_EQ(counter(), "2/3");
    ASSERT_TRUE(robot.swipePage(slides->pageController()));
    EXPECT_EQ(counter(), "3/3");
    EXPECT_EQ(slides->currentPageIndex(), 2u);
    auto last = page(slides);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->index, 2);
    // With three pictures totalPages is expected to be 2, the index of the last page, while the
    // counter prints 3. The two numbers are not interchangeable.
    EXPECT_EQ(last->totalPages, 2);
    EXPECT_EQ(last->image().width(), 500);
    stack.snapshot("slide-show-page-3.png");

    // A refused swipe must also leave the counter alone, hence the second look at "3/3". Passing
    // false as the second argument swipes the other way, from 3 to 2 and then to 1.
    EXPECT_FALSE(robot.swipePage(slides->pageController())) << "no page after the last";
    EXPECT_EQ(counter(), "3/3");
    ASSERT_TRUE(robot.swipePage(slides->pageController(), false));
    EXPECT_EQ(counter(), "2/3");
    ASSERT_TRUE(robot.swipePage(slides->pageController(), false));
    EXPECT_FALSE(robot.swipePage(slides->pageController(), false)) << "no page before the first";
    EXPECT_EQ(counter(), "1/3");

    // These are lower bounds because the page controller may ask for the same page more than once.
    // The index in the lines counts from zero, so 2 is the page the counter calls 3.
    for (const char* line : {"getPageAtIndex 2", "updatePageIndex 2", "presentationCountForPageViewController"}) {
        EXPECT_GE(logLinesWith(log, line), 1u) << line;
    }
    onMain([&] {
        EXPECT_EQ(slides->pageView()->backgroundColor(), platform::ui::Color::white());
        auto item = slides->navigationItem().rightItems().front();
        EXPECT_FALSE(item.action) << "the counter does nothing when tapped";
    });
}

TEST_F(SlideShowTest, WithoutPicturesThereIsNoPageAndTheCounterReadsOneOfZero) {
    auto slides = showSlides({});
    // The position shown is the page index plus one, and the index is 0 even with nothing to show,
    // which gives 1 over a count of 0.
    EXPECT_EQ(counter(), "1/0");
    EXPECT_FALSE(page(slides));
    EXPECT_FALSE(robot.swipePage(slides->pageController()));
    onMain([&] {
        EXPECT_FALSE(slides->getPageAtIndex(0));
        EXPECT_FALSE(slides->getPageAtIndex(-1));
    });
    auto three = showSlides(threePictures());
    onMain([&] {
        // Index 3 is the first one past the end of three pictures, and -1 lies just before the
        // start. Both must give null rather than a page, and index 2 is still valid.
        EXPECT_FALSE(three->getPageAtIndex(3));
        EXPECT_FALSE(three->getPageAtIndex(-1));
        EXPECT_TRUE(three->getPageAtIndex(2));
    });
}

TEST_F(SlideShowTest, APinchedPageStaysCentredAndItsPictureOpensInTheViewerOverTheSlideShow) {
    auto slides = showSlides(threePictures());
    ASSERT_TRUE(robot.pinch("scrollView", 2));
    auto first = page(slides);
    ASSERT_TRUE(first);
    onMain([&] {
        // Marking the view first makes the next call do a real layout pass, so the frames and
        // insets below are read from a finished layout and not from the middle of the pinch.
        first->view()->setNeedsLayout();
        first->view()->layoutIfNeeded();
        const double H = first->scrollView()->frame().height(), h = first->imageView()->frame().height();
        EXPECT_DOUBLE_EQ(first->scrollView()->zoomScale(), 2);
        // The 600 by 400 picture fills the width and is then doubled: at a width of 375 points the
        // height is 375 × 2 × 400 / 600 = 500.
        EXPECT_DOUBLE_EQ(h, first->scrollView()->frame().width() * 2 * 400 / 600);
        // Half of the height left over goes above the picture and the same half plus one point
        // goes below. With H at 603 and h at 500 that would be 51.5 and 52.5.
        EXPECT_DOUBLE_EQ(first->scrollView()->contentInset().top, (H - h) / 2);
        EXPECT_DOUBLE_EQ(first->scrollView()->contentInset().bottom, (H - h) / 2 + 1);
    });
    stack.snapshot("slide-show-zoomed.png");

    ASSERT_TRUE(robot.tap("pictureButton"));
    const auto shown = viewerPicture();
    ASSERT_TRUE(shown) << "the viewer shows the page's picture";
    EXPECT_EQ(shown->width(), 600);
    EXPECT_EQ(shown->height(), 400);
    EXPECT_EQ(stack.top(), slides) << "over the slide show, which stays on its stack";
    stack.snapshot("slide-show-viewer.png");
}

TEST_F(SlideShowTest, APictureThatCannotBeEncodedOpensNothing) {
    // A default-constructed picture still gets a page with a button to tap. The failure shows as
    // one log line and no presented viewer.
    showSlides({Image()});
    ASSERT_TRUE(robot.tap("pictureButton"));
    EXPECT_FALSE(viewerPicture());
    EXPECT_EQ(logLinesWith(log, "the picture could not be encoded"), 1u);
}

TEST_F(SlideShowTest, PagesDoNotKeepTheirSlideShow) {
    // The weak pointer watches the slide show while the page is held strongly. If the page owned
    // its slide show, the pointer could not expire after the pop.
    std::weak_ptr<MySlideShowViewController> gone;
    std::shared_ptr<MySlideShowPageViewController> kept;
    {
        auto slides = showSlides(threePictures());
        gone = slides;
        kept = page(slides);
        onMain([&] { stack.navigation->pop(false); });
        robot.drain();
        // Drops the test's own reference on the main thread, so that if it is the last one the
        // screen is destroyed there and not at the closing brace on the test's thread.
        onMain([&] { slides.reset(); });
    }
    EXPECT_TRUE(gone.expired());
    onMain([&] { kept.reset(); });
}

TEST_F(SlideShowTest, CloseGoesBackToTheRootAndGoBackOneScreen) {
    // The extra blank screen makes the stack three deep, which separates the two calls: goBack
    // leaves the root and the blank screen, so 2 remain, while close must also pass over the blank
    // one.
    stack.push([] { return ViewController::create<ViewController>(); });
    auto slides = showSlides(threePictures());
    onMain([&] { slides->goBack(); });
    robot.drain();
    onMain([&] { EXPECT_EQ(stack.navigation->viewControllers().size(), 2u); });
    slides = showSlides(threePictures());
    onMain([&] { slides->close(); });
    robot.drain();
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(SlideShowTest, ItsOverlayWaitsBeforeShowingWaiting) {
    auto slides = showSlides(threePictures());
    onMain([&] { slides->progressOverlay().showHUD(*slides->view()); });
    robot.drain();
    EXPECT_FALSE(overlayVisible(robot, slides->progressOverlay()));
    // Draining alone runs what is already due and must not show the overlay. Moving the clock by
    // the full delay is what brings it up.
    robot.advance(ScreenProgressOverlay::kShowDelayMs);
    EXPECT_TRUE(overlayVisible(robot, slides->progressOverlay()));
    EXPECT_TRUE(robot.existsText("Waiting..."));
}

// Derives from the slide show fixture to reuse viewerPicture and the log. The parent's tests are
// not run again, since TEST_F binds a test to the fixture it names.
class CarouselScreenTest : public SlideShowTest {
public:
    std::shared_ptr<MySlideShowCarouselViewController> showCarousel() {
        return stack.push([] { return ViewController::create<MySlideShowCarouselViewController>("Holiday", threePictures()); });
    }
};

TEST_F(CarouselScreenTest, ItemsAreThreeQuartersByFourFifthsInWholePointsAndNewEveryTime) {
    auto screen = showCarousel();
    auto carousel = screen->myCarousel();
    std::vector<std::shared_ptr<platform::ui::View>> before;
    onMain([&] {
        const auto size = carousel->frame().size;
        EXPECT_EQ(size, screen->view()->bounds().size);
        EXPECT_EQ(carousel->type(), platform::ui::Carousel::Type::CoverFlow2);
        EXPECT_DOUBLE_EQ(carousel->spacing(), 0.4);
        EXPECT_EQ(carousel->numberOfItems(), 3);
        for (int i = 0; i < 3; ++i) {
            auto item = carousel->itemView(i);
            // A failed assertion here returns from the lambda only, so the checks after the onMain
            // call still run.
            ASSERT_TRUE(item);
            // 375 × 3/4 = 281.25 and 603 × 4/5 = 482.4, both cut to whole points.
            EXPECT_EQ(item->frame().size, (platform::ui::Size{281, 482})) << "375 × 603 points";
            auto picture = std::dynamic_pointer_cast<platform::ui::ImageView>(item->subviews().front());
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->frame(), (platform::ui::Rect{0, 0, 281, 482}));
            EXPECT_EQ(picture->contentMode(), platform::ui::ContentMode::AspectFit);
            // Keeping the old views alive prevents a new view from being allocated at a freed
            // address, which would make the pointer comparison after the reload fail by accident.
            before.push_back(item);
        }
        carousel->reloadData();
        for (int i = 0; i < 3; ++i) {
            for (const auto& old : before) EXPECT_NE(carousel->itemView(i), old) << "item " << i;
        }
    });
    EXPECT_GE(logLinesWith(log, "Spacing 0.250000 default value"), 1u);
    EXPECT_FALSE(robot.existsText("Holiday"));
    stack.snapshot("carousel.png");
    onMain([&] {
        const double visible = screen->valueForOption(*carousel, platform::ui::CarouselOption::VisibleItems, 0.1);
        // 0.1 has no exact binary form, and passing through a float changes its value as a double.
        // The expected side takes the same path, because a plain 0.1 would not be equal.
        EXPECT_EQ(visible, static_cast<double>(0.1f)) << "other options keep the default, in single precision";
    });
}

TEST_F(CarouselScreenTest, SelectingAnItemOpensTheCurrentPictureInTheViewer) {
    auto screen = showCarousel();
    ASSERT_TRUE(robot.tapAt(screen->myCarousel(), {187.5, 300}));
    auto shown = viewerPicture();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 600) << "the first picture";
    // The helper reads whatever the stack presents, so the first viewer has to be gone before the
    // second tap or its picture could be read again.
    onMain([&] { stack.navigation->presentedViewController()->dismiss(false); });
    robot.drain();

    // The second item shows to the right of the first: tapping it makes it current and opens it.
    ASSERT_TRUE(robot.tapAt(screen->myCarousel(), {350, 300}));
    onMain([&] { EXPECT_EQ(screen->myCarousel()->currentItemIndex(), 1); });
    shown = viewerPicture();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 300) << "the second picture";
}

TEST_F(CarouselScreenTest, TheCarouselHidesWhileCoveredAndComesBackWithTheNavigationBar) {
    auto screen = showCarousel();
    stack.push([] { return ViewController::create<ViewController>(); });
    onMain([&] {
        EXPECT_TRUE(screen->myCarousel()->hidden());
        // The bar is hidden while the carousel is covered, so finding it visible after the pop
        // shows that coming back restores it.
        stack.navigation->setNavigationBarHidden(true, false);
        stack.navigation->pop(false);
    });
    robot.drain();
    onMain([&] {
        EXPECT_FALSE(screen->myCarousel()->hidden());
        EXPECT_FALSE(stack.navigation->navigationBarHidden());
    });
}

}  // namespace
}  // namespace tandivo::test
