#pragma once
// The embedded default's "Nota 79" for the sponsor utilities: the bundle's own small document stored at
// the deployment's storage path, past the rules, and the setting the utilities page reads filled with the
// download address the storage gives (so no address or token is written into the program).
#include <string>

namespace platform {
class World;
}

namespace tandivo::app {

// Answers a line saying what was published, or why nothing was (the setting then stays empty and the
// page shows its error alert).
std::string publishSponsorDocument(platform::World& world);

}  // namespace tandivo::app
