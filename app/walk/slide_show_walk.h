#pragma once
// The screens walk's slide shows: a phone of their own with a plain navigation stack, on which a slide
// show of three pictures is swiped through, zoomed and opened in the image viewer, and then the carousel
// of the same pictures. Made on the walk's World before its steps run; each step runs on that phone.
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace platform::ui {
class NavigationController;
}

namespace tandivo::app {

class SlideShowWalk : public ScreensWalkArea {
public:
    explicit SlideShowWalk(platform::World& world);
    ~SlideShowWalk() override;
    SlideShowWalk(const SlideShowWalk&) = delete;
    SlideShowWalk& operator=(const SlideShowWalk&) = delete;

    // The phone and its navigation stack; answers "".
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    platform::World& world_;
    std::shared_ptr<platform::Device> phone_;
    std::shared_ptr<platform::ui::NavigationController> stack_;
};

}  // namespace tandivo::app
