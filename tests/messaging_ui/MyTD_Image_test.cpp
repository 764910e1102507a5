/*
 * Opens pictures in the viewer on a simulated phone and checks layout, zoom, bar toggling, the
 * placeholder and the cases where nothing opens. A holder is given bytes and asked to show itself
 * from a screen, then the queued work is drained, and only after that is the presented stack
 * searched for the viewer. UI state is mostly read in blocks run on the main thread, while the
 * robot plays the user's taps and pinches between them.
 */
#include <gtest/gtest.h>

#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyTD_Image.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "shell/MyAppDelegate.h"
#include "tests/messaging_ui/media_viewer_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::NavigationController;

// Adds the two lookups the picture tests share. The viewer is presented inside a navigation
// controller of its own, so both go through that controller rather than casting the presented
// screen to the viewer.
class MyTD_ImageTest : public MediaViewerTest {
public:
    // Shows holder from the root screen and answers the viewer presented in its own stack, or nullptr.
    std::shared_ptr<MyImageViewController> show(const MyTD_Image& holder) {
        onMain([&] { holder.showImage(*stack.root); });
        robot.drain();
        auto viewerStack = std::dynamic_pointer_cast<NavigationController>(presented());
        if (!viewerStack) return nullptr;
        return std::dynamic_pointer_cast<MyImageViewController>(viewerStack->topViewController());
    }
    // Needs a viewer to be up: the cast is unchecked and its result is dereferenced at once, so
    // call this only after show answered a viewer.
    bool barHidden() {
        bool hidden = false;
        onMain([&] { hidden = std::static_pointer_cast<NavigationController>(presented())->navigationBarHidden(); });
        return hidden;
    }
};

TEST_F(MyTD_ImageTest, APictureOpensCentredWithABackButtonAndTapsHideAndShowTheBars) {
    MyTD_Image holder;
    holder.setFromData(pngBytes(300, 200));
    auto viewer = show(holder);
    ASSERT_TRUE(viewer);
    stack.snapshot("image-viewer.png");

    EXPECT_TRUE(robot.exists("strlocBack"));
    EXPECT_TRUE(robot.existsText(platform::localizedString("strlocBack")));
    EXPECT_EQ(viewer->title(), "");
    EXPECT_FALSE(viewer->placeholder());
    onMain([&] {
        ASSERT_TRUE(viewer->imageView()->image());
        EXPECT_EQ(viewer->imageView()->image()->width(), 300);
        // The 300 by 200 picture fills the width, so its height is two thirds of it. In a scroll
        // view 390 wide and 800 high, h is 260, the top inset 270, the bottom inset 271 and the
        // offset -270, which puts the picture in the middle.
        const double H = viewer->scrollView()->frame().height(), h = viewer->imageView()->frame().height();
        EXPECT_DOUBLE_EQ(h, viewer->scrollView()->frame().width() * 2 / 3);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->contentInset().top, (H - h) / 2);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->contentInset().bottom, (H - h) / 2 + 1);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->contentOffset().y, -(H - h) / 2);
        EXPECT_EQ(viewer->viewForZooming(*viewer->scrollView()), viewer->imageView());
    });
    // The application lets the picture turn while it is up.
    onMain([&] {
        EXPECT_EQ(MyAppDelegate::instance()->supportedOrientations(application(), *application().mainWindow()),
                  platform::ui::kAllButUpsideDown);
    });

    ASSERT_TRUE(robot.tap("imageView"));
    EXPECT_TRUE(barHidden());
    ASSERT_TRUE(robot.tap("imageView"));
    EXPECT_FALSE(barHidden());

    ASSERT_TRUE(robot.tap("strlocBack"));
    robot.drain();
    EXPECT_FALSE(presented());
}

TEST_F(MyTD_ImageTest, ZoomingScalesThePictureAndTheNextLayoutCentresItAgain) {
    MyTD_Image holder;
    holder.setFromData(pngBytes(300, 200));
    auto viewer = show(holder);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(robot.pinch("scrollView", 2));
    // Forces a layout pass after the pinch, so that the insets measured below belong to the zoomed
    // picture.
    onMain([&] {
        viewer->view()->setNeedsLayout();
        viewer->view()->layoutIfNeeded();
    });
    onMain([&] {
        // Zoom 2 doubles the fitted height from 2/3 to 4/3 of the width. With the same 390 by 800
        // view, h becomes 520 and the insets shrink to 140 and 141.
        const double H = viewer->scrollView()->frame().height(), h = viewer->imageView()->frame().height();
        EXPECT_DOUBLE_EQ(viewer->scrollView()->zoomScale(), 2);
        EXPECT_DOUBLE_EQ(h, viewer->scrollView()->frame().width() * 4 / 3);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->contentInset().top, (H - h) / 2);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->contentInset().bottom, (H - h) / 2 + 1);
    });
}

TEST_F(MyTD_ImageTest, BytesThatAreNoPictureOpenTheViewerWithItsPlaceholder) {
    MyTD_Image holder;
    // Unreadable bytes still count as content: the holder has no image, yet the viewer opens,
    // unlike for a holder with no bytes at all.
    holder.setFromData(bytesOf("this is no picture"));
    EXPECT_FALSE(holder.getImage());
    auto viewer = show(holder);
    ASSERT_TRUE(viewer);
    stack.snapshot("image-viewer-placeholder.png");
    ASSERT_TRUE(viewer->placeholder());
    EXPECT_TRUE(robot.existsText(platform::localizedString("strlocMediaPictureNotShown")));
    onMain([&] { EXPECT_FALSE(viewer->imageView()->image()); });
    ASSERT_TRUE(robot.tap("strlocBack"));
    robot.drain();
    EXPECT_FALSE(presented());
}

TEST_F(MyTD_ImageTest, WithoutBytesOrOutsideANavigationStackNothingShows) {
    MyTD_Image empty;
    EXPECT_FALSE(show(empty));
    EXPECT_FALSE(presented());

    MyTD_Image holder;
    holder.setFromData(pngBytes(10, 10));
    std::shared_ptr<platform::ui::ViewController> alone;
    // Makes a bare controller the window's root, so the valid picture has bytes to show but no
    // navigation stack around the screen it is shown from.
    onMain([&] {
        alone = platform::ui::ViewController::create<platform::ui::ViewController>();
        application().mainWindow()->setRootViewController(alone);
    });
    robot.drain();
    onMain([&] { holder.showImage(*alone); });
    robot.drain();
    onMain([&] { EXPECT_FALSE(alone->presentedViewController()); });
}

}  // namespace
}  // namespace tandivo::test
