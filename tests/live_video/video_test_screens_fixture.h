#pragma once
// The developer Device of the video test screens (a member signed up, with a navigation stack of its own)
// and the participants around it, as screenless peers. The test settings are filled at run time from the
// World's own calls, as a developer would fill them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_session_service.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/video/video_peer.h"

namespace tandivo::test {

class VideoTestScreensTest : public ::testing::Test {
protected:
    platform::World& world() { return world_.world(); }
    platform::video::VideoHub& hub() { return world().shared<platform::video::VideoHub>(); }

    // The session test settings: the hub's project key, a new session and the developer's token in it.
    void fillSessionSettings() {
        world().setSetting("video.test_project_key", hub().projectKey());
        world().setSetting("video.test_session_id", session);
        world().setSetting("video.test_token", hub().issueToken(session, developer.userId()));
    }

    // A screenless participant in the session, publishing a still picture.
    VideoPeer& peer(const std::string& name) {
        peers_.push_back(std::make_unique<VideoPeer>(world_, name));
        peers_.back()->join(session, platform::media::Image(64, 48, platform::media::Rgba{0x30, 0xA0, 0x50, 0xFF}));
        return *peers_.back();
    }
    // What a view shows as its first subview's video: the publisher's name of its frame, or its panel.
    std::string shownIn(const std::shared_ptr<platform::ui::View>& holder) {
        std::string shown = "nothing";
        robot.onMain([&] {
            if (holder->subviews().empty()) return;
            auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(holder->subviews().front());
            if (!video) return;
            if (video->shownFrame()) shown = video->shownFrame()->name;
            else if (video->panel() == platform::ui::VideoPanel::Ended) shown = "ended";
            else shown = "panel";
        });
        return shown;
    }
    bool alertShown() {
        bool shown = false;
        robot.onMain([&] { shown = robot.application().alerts().current() != nullptr; });
        return shown;
    }

    platform::LogCapture log;
    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::string session = hub().createSessionId();
    VideoPeer developer{world_, "dev"};
    UiRobot robot{world_, developer.device()};
    ScreenStack stack{robot};

private:
    std::vector<std::unique_ptr<VideoPeer>> peers_;
};

}  // namespace tandivo::test
