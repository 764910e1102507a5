#pragma once
// The screens walk's part for the two developer video screens: a developer's phone with the test settings
// filled at run time from the World (a session and its token, the rooms token server and a sample video the
// World serves); participants on screenless phones publish still pictures into the session and the room.
// Made on the walk's World before its steps run; each step names the phone it runs on and shows.
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"
#include "platform/runtime/subscription.h"

namespace platform {
class World;
}
namespace platform::ui {
class NavigationController;
}

namespace tandivo::app {

class VideoWalkPeer;

class VideoTestWalk : public ScreensWalkArea {
public:
    explicit VideoTestWalk(platform::World& world);
    ~VideoTestWalk() override;
    VideoTestWalk(const VideoTestWalk&) = delete;
    VideoTestWalk& operator=(const VideoTestWalk&) = delete;

    // The phones made and the settings filled; answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    platform::World& world_;
    std::unique_ptr<VideoWalkPeer> developer_;
    std::vector<std::unique_ptr<VideoWalkPeer>> peers_;
    std::shared_ptr<platform::ui::NavigationController> stack_;
    platform::Subscription sample_;
    std::string session_;
};

}  // namespace tandivo::app
