// The full-screen photo viewer: which picture an item shows, its captions, and Done.
#include <gtest/gtest.h>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/photo_viewer_controller.h"
#include "tests/support/ui/ui_robot.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using platform::media::Image;
using platform::media::Rgba;

class PhotoViewerTest : public UiTest {
public:
    void SetUp() override { host = showAsRoot<ViewController>(); }
    // Presents the viewer from the host and drains, so that the presentation has ended and the
    // robot can find the viewer's views when this returns.
    std::shared_ptr<PhotoViewerController> show(std::vector<PhotoItem> items) {
        std::shared_ptr<PhotoViewerController> viewer;
        onMain([&] {
            viewer = ViewController::create<PhotoViewerController>(std::move(items));
            host->present(viewer, true);
        });
        robot.drain();
        return viewer;
    }
    // A single colour all over, so one pixel is enough to tell which picture is on show.
    static Image picture(Rgba fill) { return Image(40, 30, fill); }
    // Compares red, green and blue of the first pixel and leaves alpha out. A missing or empty
    // image is no match, and is turned away before its first row is read.
    static bool samePixels(const std::optional<Image>& shown, Rgba fill) {
        if (!shown || shown->empty()) return false;
        const uint8_t* p = shown->row(0);
        return p[0] == fill.r && p[1] == fill.g && p[2] == fill.b;
    }

    std::shared_ptr<ViewController> host;
    // Three clearly different fills, one for each place a picture can come from: the image, the
    // encoded data and the placeholder.
    const Rgba red{220, 30, 30, 255};
    const Rgba grey{128, 128, 128, 255};
    const Rgba green{30, 200, 60, 255};
};

TEST_F(PhotoViewerTest, APictureShowsFullScreenWithItsCaptionsAndDoneCloses) {
    PhotoItem item;
    item.image = picture(red);
    StyledText title("Harbour at dawn");
    // The range covers the seven letters of "Harbour"; the rest of the title keeps its default
    // colour.
    title.setColor(Color::rgb(0xFFCC00), {0, 7});
    item.title = title;
    item.credit = StyledText("Ann Lee");
    auto viewer = show({item});
    // The robot must find the very viewer that was presented, not just one like it.
    ASSERT_EQ(robot.photoViewer(), viewer);
    EXPECT_TRUE(samePixels(viewer->displayedImage(), red));
    onMain([&] {
        EXPECT_EQ(viewer->view()->frame(), application().screen().bounds());
        EXPECT_EQ(robot.find<Label>("photoTitle")->text(), "Harbour at dawn");
        EXPECT_TRUE(robot.find("photoSummary")->hidden()) << "an item without a summary shows none";
        EXPECT_FALSE(robot.find("photoCredit")->hidden());
        EXPECT_EQ(robot.find<Label>("photoCounter")->text(), "") << "one picture needs no counter";
    });
    robot.picture("photo_viewer_with_captions");

    ASSERT_TRUE(robot.tap("photoDone"));
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(PhotoViewerTest, EachItemShowsItsImageElseItsDecodedDataElsePlaceholder) {
    // The data decodes to green, so it cannot be mistaken for the red image or the grey
    // placeholder.
    auto encoded = picture(green).encodePng();
    ASSERT_TRUE(encoded.ok());
    struct Case {
        const char* what;
        PhotoItem item;
        std::optional<Rgba> shows;  // nullopt: nothing shown
    };
    // Each item starts with image, data and placeholder, in that order of preference. The first
    // has all three and must show red; the last has empty data and nothing to fall back on, so it
    // shows no picture.
    const std::vector<Case> cases = {
        {"image over data", {picture(red), *encoded.value, picture(grey), {}, {}, {}}, red},
        {"encoded data", {std::nullopt, *encoded.value, picture(grey), {}, {}, {}}, green},
        {"undecodable data", {std::nullopt, platform::bytesOf("not a picture"), picture(grey), {}, {}, {}}, grey},
        {"empty data, no placeholder", {std::nullopt, platform::Bytes{}, std::nullopt, {}, {}, {}}, std::nullopt},
    };
    // All cases go into one viewer, so the loop also checks moving from one item to the next.
    std::vector<PhotoItem> items;
    for (const auto& c : cases) items.push_back(c.item);
    auto viewer = show(items);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        onMain([&] { viewer->showPhoto(i); });
        robot.drain();
        EXPECT_EQ(viewer->currentIndex(), i);
        if (cases[i].shows) EXPECT_TRUE(samePixels(viewer->displayedImage(), *cases[i].shows));
        else EXPECT_FALSE(viewer->displayedImage());
        onMain([&] {
            // The index counts from 0 and the counter from 1: index 2 reads "3 of 4".
            EXPECT_EQ(robot.find<Label>("photoCounter")->text(), std::to_string(i + 1) + " of 4");
            EXPECT_EQ(robot.find<ImageView>("photo")->image().has_value(), cases[i].shows.has_value());
        });
    }
    robot.picture("photo_viewer_placeholder");
    // The loop ended on index 3, the last of four items, and 9 must leave it there.
    onMain([&] { viewer->showPhoto(9); });
    EXPECT_EQ(viewer->currentIndex(), 3u) << "an index past the items is ignored";
}

}  // namespace
}  // namespace tandivo::test
