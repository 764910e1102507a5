#pragma once
// The embedded default's deployment of the video session service: starts the World's local service and
// publishes its addresses and the pass values that are configured as remote constants, where the
// application's video session client reads them.
#include <string>

namespace platform {
class World;
}

namespace tandivo::app {

// Answers a line saying what was published, or why nothing was.
std::string publishVideoSessionConstants(platform::World& world);

}  // namespace tandivo::app
