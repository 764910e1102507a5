// The own controls as the others see them, and the screens the session goes on under.
#include <gtest/gtest.h>

#include "live_video/MyLiveStreamingUserTableViewCell.h"
#include "messaging_ui/MyChatMediaViewController.h"
#include "platform/ui/button.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_publisher.h"
#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::VideoPanel;

// Reads the session from both ends: shownOf looks at the buttons on the member's own screen, aAtB
// at the stream another phone holds, so a test can check that a tap changes both.
class LiveControlsTest : public LiveSessionTest {
protected:
    // Which of the pair shows: "on", "off", or what is wrong.
    std::string shownOf(const std::string& pair) {
        bool on = false;
        bool off = false;
        // The flags are captured by reference and read right after this call, so the lookup has to
        // be finished when onMain returns.
        robot->onMain([&] {
            on = !robot->find(std::string("my_") + pair + "_button_on")->hidden();
            off = !robot->find(std::string("my_") + pair + "_button_off")->hidden();
        });
        // Exactly one button of a pair may show. Equal flags mean both or neither, which matches
        // neither expected word and so fails the comparison.
        return on == off ? "both or neither" : on ? "on" : "off";
    }
    // A's stream as B's screen knows it.
    std::shared_ptr<MyLiveStreaming_Stream> aAtB() {
        // Looked up afresh on each call, by user id. The result is null while B does not list A,
        // hence the ASSERT_TRUE before the first dereference.
        for (const auto& element : phone("b").live->streams()) {
            if (element->getUserId() == a) return element;
        }
        return nullptr;
    }
};

TEST_F(LiveControlsTest, TheOwnMicrophoneCameraAndSideReachTheOthers) {
    auto screen = open("a");
    open("b");
    robot->advance(100);
    EXPECT_EQ(shownOf("audio"), "on");
    EXPECT_EQ(shownOf("video"), "on");

    // The visible button names the present state, so tapping the "on" button switches the
    // microphone off and brings up its "off" twin.
    ASSERT_TRUE(robot->tap("my_audio_button_on"));
    EXPECT_EQ(shownOf("audio"), "off");
    ASSERT_TRUE(aAtB());
    EXPECT_FALSE(aAtB()->isAudioActive());
    // Muting must leave the camera alone: the two switches are independent.
    EXPECT_TRUE(aAtB()->isVideoActive());

    ASSERT_TRUE(robot->tap("my_video_button_on"));
    robot->advance(100);
    EXPECT_EQ(shownOf("video"), "off");
    // A is B's only participant, so its picture is in tile 1 of layout 1. The Off panel there
    // stands for the stopped video, and is gone again once the camera is back on.
    EXPECT_EQ(tile("b", 1, 1).panel, VideoPanel::Off);
    stack->snapshot("live-session-own-controls-off.png");

    ASSERT_TRUE(robot->tap("my_audio_button_off"));
    ASSERT_TRUE(robot->tap("my_video_button_off"));
    robot->advance(100);
    EXPECT_EQ(shownOf("audio"), "on");
    EXPECT_TRUE(aAtB()->isAudioActive());
    EXPECT_EQ(tile("b", 1, 1).panel, std::nullopt);

    // The back camera shows its own picture.
    deviceOf("a").runAsMain([&] {
        // The picture is set before the swap, so the back camera already has it when frames start
        // coming from that side.
        EXPECT_EQ(deviceOf("a").shared<platform::video::VideoCamera>().setPicture(
                      platform::video::VideoCameraPosition::Back, platform::media::Image(64, 48, kPictureD)),
                  std::nullopt);
    });
    ASSERT_TRUE(robot->tap("swap_camera_button"));
    robot->advance(100);
    std::string side;
    phone("b").robot->onMain([&] {
        auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(
            phone("b").live->interface()->tiles(1)[0].stream->subviews().front());
        // The side is read from the frame B shows, which proves the swap travelled with the
        // stream; the publisher's own position is checked separately below.
        side = video->shownFrame()->side;
    });
    EXPECT_EQ(side, "back");
    EXPECT_EQ(screen->publisher()->cameraPosition(), platform::video::VideoCameraPosition::Back);
}

// Five gaps of 4 leave 355 of the 375 points, or 88.75 for each of four columns. The columns start
// 92.75 apart: 4, 96.75, 189.5. Both buttons of a pair share one place, since only one shows at a
// time.
TEST_F(LiveControlsTest, TheOwnControlsHoldTheirWholeItalianTitles) {
    open("a");
    struct Case {
        const char* identifier;
        const char* title;
        double minX;
    };
    // A fourth of the 375-point width each, with 4-point gaps: 88.75 points, room for 12 characters of the
    // 12-point font (7.2 points each); "Fotocamera" needs 72.
    const Case cases[] = {
        {"my_audio_button_on", "Audio", 4},          {"my_audio_button_off", "Muto", 4},
        {"my_video_button_on", "Video", 96.75},      {"my_video_button_off", "Oscurato", 96.75},
        {"swap_camera_button", "Fotocamera", 189.5},
    };
    robot->onMain([&] {
        for (const Case& c : cases) {
            auto button = std::dynamic_pointer_cast<platform::ui::Button>(robot->find(c.identifier));
            // A failed ASSERT leaves only this lambda, skipping the remaining buttons and the row
            // below.
            ASSERT_TRUE(button) << c.identifier;
            EXPECT_EQ(button->currentTitle(), c.title);
            EXPECT_DOUBLE_EQ(button->frame().minX(), c.minX) << c.identifier;
            EXPECT_DOUBLE_EQ(button->frame().width(), 88.75) << c.identifier;
        }
        // A participant's row: its camera switch, 58 points wide, holds the 8 characters (57.6 points).
        MyLiveStreamingUserTableViewCell row;
        row.setFrame({0, 0, 375, MyLiveStreamingUserTableViewCell::kHeight});
        // The row belongs to no table here, so its layout is run by hand after the frame is set.
        row.layoutSubviews();
        EXPECT_EQ(row.videoButtonOff()->currentTitle(), "Oscurato");
        EXPECT_EQ(row.videoButtonOff()->frame(), (platform::ui::Rect{309, 4, 58, 22}));
    });
}

TEST_F(LiveControlsTest, TheMediaListOpensOverTheSessionAndFramesGoOnArriving) {
    auto screen = open("a");
    open("b");
    ASSERT_TRUE(robot->tap("mediaButton"));
    auto media = std::dynamic_pointer_cast<MyChatMediaViewController>(stack->top());
    ASSERT_TRUE(media);
    int64_t before = 0;
    int64_t after = 0;
    // Goes through the held screen, because the media list is now on top of the stack.
    const auto frameNumber = [&](int64_t& number) {
        robot->onMain([&] {
            auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(
                screen->interface()->tiles(1)[0].stream->subviews().front());
            // With no frame at either reading both numbers are -1, and the strict comparison below
            // fails.
            number = video && video->shownFrame() ? video->shownFrame()->number : -1;
        });
    };
    frameNumber(before);
    robot->advance(1000);
    frameNumber(after);
    EXPECT_GT(after, before);
    ASSERT_TRUE(robot->tap("backButton"));
    // Back must return to the same screen object, with B's picture still in its tile.
    EXPECT_EQ(stack->top(), screen);
    EXPECT_EQ(tile("a", 1, 1).frameName, b);
}

}  // namespace
}  // namespace tandivo::test
