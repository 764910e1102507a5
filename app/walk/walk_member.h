#pragma once
// A member of the screens walk signed up on a phone of the walk's World: the application configured there
// (its root mode decided as the launch asks for), the registration, then the log-in start as the log-in
// screen runs it, the World drained after each. Used by the walk's parts before their steps.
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

// When the phone decides its root mode (MySystem::withLateralMenu, once per phone).
enum class WalkLaunch {
    First,       // before the sign-up, as a first launch does: the tab bar
    AfterLogIn,  // when the walk makes the root, as the next launch does: the mode the log-in stored
};

// Registers member with password (specialization "GENERIC_ID") on device and starts it there.
WalkRegistration registerWalkMember(platform::World& world, platform::Device& device, const WalkMember& member,
                                    const std::string& password, WalkLaunch launch = WalkLaunch::First);

}  // namespace tandivo::app
