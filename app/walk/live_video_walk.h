#pragma once
// The screens walk's live video part: Lia on a phone of her own joins a live session; Bea and Ciro, then
// five more participants (some without a profile) publish still pictures from screenless phones. Her
// screen shows the tiles filling, the participants list, both participant sheets and her own controls off.
// Made on the walk's World before its steps run; each step names the phone it runs on and shows.
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo {
class MyLiveStreamingViewController;
}

namespace tandivo::app {

class VideoWalkPeer;

class LiveVideoWalk : public ScreensWalkArea {
public:
    explicit LiveVideoWalk(platform::World& world);
    ~LiveVideoWalk() override;
    LiveVideoWalk(const LiveVideoWalk&) = delete;
    LiveVideoWalk& operator=(const LiveVideoWalk&) = delete;

    // Lia registered and started with a stack on her phone, the others signed up; answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    struct Phone;

    platform::World& world_;
    std::unique_ptr<Phone> lia_;
    std::vector<std::unique_ptr<VideoWalkPeer>> peers_;
    std::string session_;
};

}  // namespace tandivo::app
