#pragma once
// A member of the screens walk signed up on a phone of the walk's World: the application configured
// there, the registration, then the log-in start as the log-in screen runs it, the World drained after
// each. Used by the walk's parts before their steps.
#include <string>

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo::app {

struct WalkMember {
    std::string first;
    std::string last;
    std::string email;
    std::string city;
    std::string affiliation;
};

struct WalkRegistration {
    std::string uid;      // "" when the registration failed
    std::string problem;  // "" when both steps succeeded
};

// Registers member with password (specialization "GENERIC_ID") on device and starts it there.
WalkRegistration registerWalkMember(platform::World& world, platform::Device& device, const WalkMember& member,
                                    const std::string& password);

}  // namespace tandivo::app
