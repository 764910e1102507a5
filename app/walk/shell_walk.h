#pragma once
// The screens walk's shell area: the demo member (three other members registered for the users search) on
// the walk's own phone, the application launched as the phone does: launch, log-in, loading, the tab bar
// with news, the post page, the post editor and the sections, the settings page and the profile with its
// editors and a new picture, the privacy and web pages, the bubble gallery, the alternative conversation
// with Bruno Bianchi (alt_conversation_walk.h), the image, video and PDF viewers, log-out, registration and
// log-in again, the users tab with its search and another member's profile; then the phone started again
// on the side-menu root, its menu, and a log-out there. Its steps name no phone: they run on the area's.
#include <memory>

#include "app/walk/screens_walk_area.h"

namespace platform {
class World;
}

namespace tandivo::app {

std::unique_ptr<ScreensWalkArea> makeShellWalk(platform::World& world);

}  // namespace tandivo::app
