// The recording stand-ins the tests play: the picker, the crop screen and the web page; and the
// application's own lifecycle, addresses and orientation.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using platform::media::Image;
using platform::media::Rgba;

// Picks a picture, then crops it square in a circular guide, as the profile screen does.
class PictureScreen : public ViewController, public ImagePickerDelegate, public CropViewControllerDelegate {
public:
    // One picture for each finished crop, in order; a cancelled picker adds nothing.
    std::vector<Image> cropped;

    void choose() {
        auto picker = ViewController::create<ImagePickerController>();
        picker->setDelegate(std::static_pointer_cast<PictureScreen>(shared_from_this()));
        present(picker, true);
    }
    void didFinishPicking(ImagePickerController& picker, const PickedMedia& picked) override {
        std::weak_ptr<PictureScreen> weak = std::static_pointer_cast<PictureScreen>(shared_from_this());
        // A copy, so that the completion below, which may run after this call has returned,
        // doesn't depend on the picker's own data.
        Image original = *picked.originalImage;
        // The crop screen is presented from the completion because the picker has to be gone
        // before this screen presents something else.
        picker.dismiss(true, [weak, original] {
            auto self = weak.lock();
            // The screen may have been released while the picker was closing; then there is
            // nothing to present on.
            if (!self) return;
            auto crop = ViewController::create<CropViewController>(original, CropViewController::CroppingStyle::Circular);
            crop->setDelegate(self);
            self->present(crop, true);
        });
    }
    void didCropToImage(CropViewController& crop, const Image& image, platform::media::PixelRect, int) override {
        // The image arrives already cropped, so the rectangle and the angle are not needed.
        cropped.push_back(image);
        crop.dismiss(true);
    }
};

TEST_F(UiTest, TheTestPlaysThePickerAndTheCropScreen) {
    std::shared_ptr<PictureScreen> screen;
    onMain([&] {
        screen = ViewController::create<PictureScreen>();
        application().mainWindow()->setRootViewController(screen);
        screen->choose();
    });
    robot.drain();
    // What a member sees of the library: a grid of pictures and a way out, never the types asked for.
    onMain([&] {
        auto grid = robot.find("photoGrid");
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->subviews().size(), 20u);
        // Four columns with five gaps of 2 points fill the width: (375 - 5 * 2) / 4 = 91.25.
        EXPECT_EQ(grid->subviews()[0]->frame(), (Rect{2, 2, 91.25, 91.25}));
        EXPECT_EQ(robot.find<Button>("imagePickerCancel")->currentTitle(), "Cancel");
        EXPECT_EQ(robot.find("standInLines")->displayedText(), "");
    });
    Image photo(40, 30, Rgba{10, 20, 30, 255});
    photo.setPixel(4, 0, Rgba{255, 0, 0, 255});  // just left of the centred square (x 5 to 34): cropped away
    ASSERT_TRUE(robot.pickImage(photo));
    auto crop = robot.cropScreen();
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->squareAspectRatio());
    // The circular guide, 16 points inside the picture's 375 x 603 area, and the two buttons under it.
    onMain([&] {
        auto guide = robot.find("cropGuide");
        ASSERT_TRUE(guide);
        // The side is 375 - 2 * 16 = 343, and (603 - 343) / 2 = 130 centres it in the height.
        EXPECT_EQ(guide->frame(), (Rect{16, 130, 343, 343}));
        // Half of 343, which makes the square guide a circle.
        EXPECT_EQ(guide->cornerRadius(), 171.5);
        EXPECT_EQ(robot.find<Button>("cropCancel")->currentTitle(), "Cancel");
        EXPECT_EQ(robot.find<Button>("cropChoose")->frame().maxX(), 375 - 16);
    });
    // The tap leads to didCropToImage(), which stores the picture and dismisses the crop screen;
    // the checks below cover both.
    ASSERT_TRUE(robot.tap("cropChoose"));
    ASSERT_EQ(screen->cropped.size(), 1u);
    EXPECT_EQ(screen->cropped[0].width(), 30);
    EXPECT_EQ(screen->cropped[0].height(), 30);
    // A crop that began one column too far left would put the red pixel here.
    EXPECT_EQ(screen->cropped[0].pixel(0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(robot.topScreen(), screen);

    // A second round on the same screen, now left through cancel. PictureScreen has no cancel
    // method of its own, so the delegate's default is what runs.
    onMain([&] { screen->choose(); });
    robot.drain();
    ASSERT_TRUE(robot.tap("imagePickerCancel"));  // the default answer to a cancel dismisses the picker
    EXPECT_EQ(robot.topScreen(), screen);
}

TEST_F(UiTest, TheWebPageRecordsAddressesAndLoadsOnlyAddresses) {
    onMain([&] {
        // The page is in no window; Snapshot::render() draws it directly.
        WebView page;
        EXPECT_FALSE(page.load(""));
        EXPECT_FALSE(page.load("not an address"));
        EXPECT_TRUE(page.load("https://example.org/privacy"));
        EXPECT_TRUE(page.loading());
        // Loading: the address over the grey ground; loaded: a page under it (white, its heading dark).
        page.setFrame({0, 0, 375, 400});
        // At scale 1 pixels are points. The same place is read before and after loading: grey
        // ground now, the dark heading of the page later.
        EXPECT_EQ(Snapshot::render(page, 1).pixel(20, 70), (Rgba{0xF2, 0xF2, 0xF7, 0xFF}));
        page.finishLoading();
        EXPECT_FALSE(page.loading());
        // The two refused texts left nothing behind; only the accepted address is listed.
        EXPECT_EQ(page.loadedAddresses(), (std::vector<std::string>{"https://example.org/privacy"}));
        const Image loaded = Snapshot::render(page, 1);
        EXPECT_EQ(loaded.pixel(20, 70), (Rgba{0x3A, 0x3A, 0x3C, 0xFF}));
        EXPECT_EQ(loaded.pixel(20, 50), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));
    });
}

// Writes down the lifecycle calls in the order they come and answers the orientation question from
// a field the test can change.
class Lifecycle : public ApplicationDelegate {
public:
    void willResignActive(Application&) override { events.push_back("resign"); }
    void didEnterBackground(Application&) override { events.push_back("background"); }
    void willEnterForeground(Application&) override { events.push_back("foreground"); }
    void didBecomeActive(Application&) override { events.push_back("active"); }
    OrientationMask supportedOrientations(Application&, Window&) override { return mask; }
    std::vector<std::string> events;
    // Read at each question, so a new value counts from the next rotation on.
    OrientationMask mask = kPortraitOnly;
};

TEST_F(UiTest, TheApplicationTellsItsDelegateAndTurnsOnlyWhereAllowed) {
    // Declared outside onMain() because the answer to openURL() may come after that block has
    // ended, and its callback still uses this pointer.
    auto delegate = std::make_shared<Lifecycle>();
    onMain([&] {
        Application& app = application();
        app.setDelegate(delegate);
        app.enterBackground();
        app.becomeActive();
        // Two calls give four events, and setting the delegate adds none of its own.
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"resign", "background", "foreground", "active"}));
        // The mask still allows portrait only, so the turn is refused and the window keeps its
        // size.
        EXPECT_FALSE(app.rotate(Orientation::LandscapeLeft));
        EXPECT_EQ(app.mainWindow()->frame().size, (Size{375, 667}));
        delegate->mask = kAllButUpsideDown;
        EXPECT_TRUE(app.rotate(Orientation::LandscapeLeft));
        // An allowed turn swaps the window's width and height.
        EXPECT_EQ(app.mainWindow()->frame().size, (Size{667, 375}));
        // The wider mask still leaves this orientation out.
        EXPECT_FALSE(app.rotate(Orientation::PortraitUpsideDown));
        app.openURL("https://example.org/app", [&](bool opened) { delegate->events.push_back(opened ? "opened" : "not opened"); });
        // The address is recorded at once, while the callback's answer is checked only after the
        // drain below.
        EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://example.org/app"}));
    });
    robot.drain();
    EXPECT_EQ(delegate->events.back(), "opened");
}

}  // namespace
}  // namespace tandivo::test
