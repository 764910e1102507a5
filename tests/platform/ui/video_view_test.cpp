#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/ui/label.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/video_view.h"
#include "tests/support/ui/text_shown.h"
#include "tests/support/ui/tree_dump.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using platform::media::Image;
using platform::media::Rgba;

constexpr Rgba kRed{0xFF, 0, 0, 0xFF};
constexpr Rgba kBlue{0, 0, 0xFF, 0xFF};

// Twice as wide as high: red on the left half, blue on the right.
std::shared_ptr<const VideoFrame> halvesFrame(int64_t number) {
    auto image = std::make_shared<Image>(200, 100, kRed);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x) image->setPixel(x, y, kBlue);
    }
    return std::make_shared<const VideoFrame>(VideoFrame{image, "stream-7", "member-1", "back", number});
}

TEST_F(UiTest, AVideoViewShowsItsPanelOrTheNewestFrameAndTheDumpSaysWhich) {
    onMain([&] {
        auto view = std::make_shared<VideoView>();
        view->setFrame({0, 0, 100, 100});
        EXPECT_EQ(view->panel(), VideoPanel::Waiting);
        EXPECT_EQ(view->dumpDetails(), " waiting");

        view->show(halvesFrame(7));
        view->show(halvesFrame(8));
        EXPECT_EQ(view->panel(), std::nullopt);
        EXPECT_EQ(view->shownFrame()->number, 8);
        EXPECT_EQ(view->dumpDetails(), " stream stream-7 name member-1 side back frame 8");
        EXPECT_NE(TreeDump::of(*view).find("frame 8"), std::string::npos);

        view->show(std::make_shared<const VideoFrame>(VideoFrame{nullptr, "stream-7", "member-1", "back", 9}));
        EXPECT_EQ(view->shownFrame()->number, 8) << "a frame without a picture is ignored";

        struct Case {
            VideoPanel panel;
            const char* text;
        };
        for (const Case& c : {Case{VideoPanel::Off, "video off"}, Case{VideoPanel::Ended, "ended"}, Case{VideoPanel::Waiting, "waiting"}}) {
            view->showPanel(c.panel);
            EXPECT_EQ(view->panel(), c.panel);
            EXPECT_EQ(view->shownFrame(), nullptr);
            EXPECT_EQ(view->dumpDetails(), std::string(" ") + c.text);
        }
    });
}

// A panel's words wrap in a view too narrow for them on one line (the own camera's 72-point corner holds
// 7 characters of 9 points between its 4-point insets), never cut to "video…" and never broken inside a
// word: "oscurato" (8 characters) takes the font down to 13 points (7.8 a character, 62.4 for the word).
TEST_F(UiTest, APanelsWordsWrapInANarrowVideoViewAndShrinkRatherThanBreakAWord) {
    struct Case {
        const char* language;
        std::vector<std::string> lines;
        double fontSize;
    };
    const Case cases[] = {
        {"en-US", {"video", "off"}, 15},
        {"it-IT", {"video", "oscurato"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        onMain([&] {
            ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({c.language}));
            auto view = std::make_shared<VideoView>();
            view->setFrame({0, 0, 72, 96});
            view->showPanel(VideoPanel::Off);
            view->layoutIfNeeded();
            ASSERT_EQ(view->subviews().size(), 1u);
            auto label = std::dynamic_pointer_cast<Label>(view->subviews().front());
            ASSERT_TRUE(label);
            EXPECT_EQ(label->textLayout().lineTexts(), c.lines);
            EXPECT_DOUBLE_EQ(label->shownRuns().front().font.size, c.fontSize);
            EXPECT_EQ(textCutProblem(*label, *view), "");
        });
    }
}

TEST_F(UiTest, AVideoViewDrawsItsFrameAspectFillAndItsPanelDark) {
    onMain([&] {
        auto view = std::make_shared<VideoView>();
        view->setFrame({0, 0, 100, 100});
        view->layoutIfNeeded();
        const Image panel = Snapshot::render(*view, 1);
        EXPECT_EQ(panel.pixel(5, 5), (Rgba{0x1C, 0x1C, 0x1E, 0xFF}));

        view->show(halvesFrame(1));
        const Image shown = Snapshot::render(*view, 1);
        // Filled to the height, the 2:1 frame loses a quarter on each side: the middle of each half shows.
        EXPECT_EQ(shown.pixel(2, 50), kRed);
        EXPECT_EQ(shown.pixel(47, 50), kRed);
        EXPECT_EQ(shown.pixel(52, 50), kBlue);
        EXPECT_EQ(shown.pixel(97, 2), kBlue);
    });
}

}  // namespace
}  // namespace tandivo::test
