// Stretchable pictures: the caps keep their shape while the middle stretches, caps larger than the
// picture or the place are cut to fit, and a view's snapshot shows it as it was.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/drawn_image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/stretchable_image.h"
#include "platform/ui/view_controller.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

constexpr Color kFill{0.2, 0.2, 0.2, 1};

// The 20 × 20 round background of chat notices, made stretchable at its middle.
StretchableImage roundBackground() {
    const auto image = DrawnImage::make({20, 20}, [](Canvas& canvas) { canvas.fillRect({0, 0, 20, 20}, kFill, 10); });
    return StretchableImage::withCaps(image, 10, 10);
}

TEST_F(UiTest, AStretchedRoundImageKeepsRoundEnds) {
    onMain([&] {
        auto screen = ViewController::create<ViewController>();
        auto view = std::make_shared<ImageView>();
        view->setImage(roundBackground());
        view->setFrame({20, 100, 120, 30});
        screen->view()->addSubview(view);
        application().mainWindow()->setRootViewController(screen);
    });
    robot.drain();
    const auto png = robot.picture("stretchable_round_120x30");
    // Points of the 120 × 30 place, at the screen's scale of 2.
    const auto alpha = [&](double x, double y) { return png.pixel(int((20 + x) * 2), int((100 + y) * 2)).r; };
    constexpr uint8_t kInk = 51;
    constexpr uint8_t kWhite = 255;
    EXPECT_EQ(alpha(0.5, 0.5), kWhite) << "the corner stays round";
    EXPECT_EQ(alpha(119.5, 29.5), kWhite);
    EXPECT_EQ(alpha(1, 15), kInk) << "the ends reach the sides at the middle";
    EXPECT_EQ(alpha(119, 15), kInk);
    // The top edge runs straight along the stretched middle; a picture stretched whole would curve there.
    EXPECT_EQ(alpha(30, 1), kInk);
    EXPECT_EQ(alpha(60, 15), kInk);
}

TEST(StretchableImage, CapsAreCutToThePictureAndShrinkInASmallPlace) {
    platform::media::Image image(10, 10, platform::media::Rgba{255, 0, 0, 255});
    image.setScale(1);
    const StretchableImage oversized(image, {8, 8, 8, 8});
    EXPECT_EQ(oversized.capInsets(), (EdgeInsets{8, 8, 2, 2}));
    EXPECT_EQ(StretchableImage::withCaps(image, 4, 0).capInsets(), (EdgeInsets{0, 4, 0, 5}));
    // A place smaller than the caps still gets the whole picture, every pixel covered.
    const auto small = StretchableImage::withCaps(image, 4, 4).rendered({6, 6}, 1);
    ASSERT_EQ(small.width(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(small.pixel(x, y).a, 255) << x << "," << y;
    }
    EXPECT_TRUE(StretchableImage(platform::media::Image(), {1, 1, 1, 1}).rendered({4, 4}, 2).pixel(0, 0).a == 0);
}

TEST_F(UiTest, DrawnImagesAndSnapshotsUseTheScreensScale) {
    EXPECT_EQ(DrawnImage::make({20, 20}, {}).width(), 40);
    onMain([&] {
        auto view = std::make_shared<ImageView>();
        view->setImage(roundBackground());
        view->setFrame({5, 6, 120, 30});
        const auto snapshot = Snapshot::snapshotView(*view);
        EXPECT_EQ(snapshot->frame(), view->frame());
        ASSERT_TRUE(snapshot->image());
        EXPECT_EQ(snapshot->image()->width(), 240);
        EXPECT_EQ(snapshot->image()->pixel(120, 30).r, 51);
    });
}

}  // namespace
}  // namespace tandivo::test
