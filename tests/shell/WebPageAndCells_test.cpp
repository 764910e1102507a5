// The in-app web page (only http and https load; back returns to the pushing screen) and the generic
// cells (label rows that grow, the switch row, the picture rows filled from media records, the picture
// row that opens the image viewer).
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_Media.h"
#include "messaging_ui/MyImageViewController.h"
#include "platform/media/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/web_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageCenteredTableViewCell.h"
#include "shell/MySearchSwitchTableViewCell.h"
#include "shell/MyWebViewViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using platform::media::Image;
using platform::media::Rgba;
using platform::ui::ViewController;

class WebPageTest : public ShellScreenTest {
public:
    std::shared_ptr<MyWebViewViewController> open(const std::string& address) {
        return stack.push([&] { return ViewController::create<MyWebViewViewController>(address, "Sponsor"); });
    }
};

TEST_F(WebPageTest, OnlyHttpAndHttpsAddressesLoad) {
    const struct {
        std::string address;
        bool loads;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"javascript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/file", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto page = open(c.address);
        robot.onMain([&] {
            EXPECT_EQ(page->webViewNew()->loadedAddresses().size(), c.loads ? 1u : 0u) << c.address;
            EXPECT_TRUE(page->webViewOld()->hidden());
            EXPECT_TRUE(page->webViewOld()->loadedAddresses().empty());
        });
        EXPECT_EQ(robot.find("titlePage")->displayedText(), "Sponsor") << "the title shows whatever the address";
        EXPECT_FALSE(robot.exists("homeButton")) << "no main menu: no home button";
        ASSERT_TRUE(robot.tap("backButton"));
        EXPECT_EQ(stack.top(), stack.root);
    }
}

TEST_F(WebPageTest, ThePageIsDrawnAsAPanelWithItsAddress) {
    open("https://example.org/sponsor");
    stack.snapshot("web-page.png");
    EXPECT_NE(robot.dump().find("https://example.org/sponsor"), std::string::npos);
}

TEST_F(UiTest, CellsPutTheirValuesIntoTheirOutletsOnly) {
    onMain([&] {
        auto row = std::make_shared<AutoSingleLabelTableViewCell>();
        row->setMyLabelText(std::string(60, 'x'));
        row->setFrame({0, 0, 375, 44});
        const double oneLine = AutoSingleLabelTableViewCell().sizeThatFits({375, 0}).height;
        EXPECT_GT(row->sizeThatFits({375, 0}).height, oneLine) << "a long text wraps and the row grows";

        MySearchSwitchTableViewCell switchRow;
        int fired = 0;
        switchRow.switchButton()->addAction(platform::ui::ControlEvent::ValueChanged, [&] { ++fired; });
        switchRow.setSwitchValue(true);
        EXPECT_TRUE(switchRow.switchButton()->on());
        EXPECT_EQ(fired, 0) << "setting the value in code sends no action";

        auto screen = ViewController::create<ViewController>();
        auto picture = std::make_shared<ImageCenteredTableViewCell>();
        MyTD_Media captionOnly;
        captionOnly.caption = "Poster";
        picture->setMedia(captionOnly, screen);
        EXPECT_FALSE(picture->imageV()->image());
        EXPECT_EQ(picture->label()->text(), "") << "no thumbnail bytes: the cell is left as it was";
        EXPECT_EQ(picture->viewController(), nullptr);

        MyTD_Media media;
        media.caption = "Poster";
        media.thumbnail_data = *Image(8, 6, Rgba{1, 2, 3, 255}).encodePng().value;
        picture->setMedia(media, screen);
        ASSERT_TRUE(picture->imageV()->image());
        EXPECT_EQ(picture->imageV()->image()->width(), 8);
        EXPECT_EQ(picture->label()->text(), "Poster");
        EXPECT_EQ(picture->data(), *media.thumbnail_data);
        EXPECT_EQ(picture->viewController(), screen);
        std::weak_ptr<ViewController> weakScreen = screen;
        screen.reset();
        EXPECT_TRUE(weakScreen.expired()) << "the cell does not keep its screen alive";

        picture->setImageFromData(platform::bytesOf("no picture"), nullptr);
        EXPECT_FALSE(picture->imageV()->image());
    });
}

TEST_F(ShellScreenTest, ATapOnThePictureRowOpensTheImageViewerOverItsScreenAndNothingOnceTheScreenIsGone) {
    auto screen = stack.push([] { return ViewController::create<ViewController>(); });
    std::shared_ptr<ImageCenteredTableViewCell> row;
    robot.onMain([&] {
        row = std::make_shared<ImageCenteredTableViewCell>();
        row->setFrame({0, 100, 375, ImageCenteredTableViewCell::kHeight});
        screen->view()->addSubview(row);
        row->setImageFromData(*Image(8, 6, Rgba{1, 2, 3, 255}).encodePng().value, screen);
    });
    ASSERT_TRUE(robot.tap("openImageButton"));
    robot.drain();
    std::shared_ptr<MyImageViewController> viewer;
    robot.onMain([&] {
        auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(stack.navigation->presentedViewController());
        ASSERT_TRUE(shown);
        viewer = std::dynamic_pointer_cast<MyImageViewController>(shown->viewControllers().front());
    });
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->image());
    EXPECT_EQ(viewer->image()->width(), 8);
    EXPECT_EQ(viewer->image()->pixel(0, 0), (Rgba{1, 2, 3, 255}));
    stack.snapshot("picture-row-viewer.png");

    robot.onMain([&] {
        stack.navigation->dismiss(false);
        auto other = ViewController::create<ViewController>();
        row->setImageFromData(*Image(4, 4, Rgba{9, 9, 9, 255}).encodePng().value, other);
    });
    robot.drain();
    ASSERT_TRUE(robot.tap("openImageButton"));
    robot.drain();
    robot.onMain([&] { EXPECT_EQ(stack.navigation->presentedViewController(), nullptr) << "its screen is gone"; });
}

}  // namespace
}  // namespace tandivo::test
