#pragma once
// The scripted walk of `tandivo --screens [folder]`: a fresh deterministic World in a temporary folder
// (never the member's data folder) with a demo member and three others registered, the application launched
// on a phone as the phone does (launch, log-in, loading, the roots, the menu, the profile, the users tab and
// its search, another member's profile, log-out), one numbered PNG
// per step and an index of what each shows. Each
// step is a name, an action and a description; an action answers "" or what went wrong, so the walk
// doubles as a check of the screens it opens. Screen issues add their steps to the one list in
// screens_walk.cpp.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Device;
}

namespace tandivo::app {

struct ScreensWalkStep {
    std::string name;         // the PNG's name after its number ("profile-before")
    std::string description;  // what the picture shows, for the index
    // Runs on the Device's main queue; answers "" or the problem found.
    std::function<std::string()> action;
    // Whether the World settles (drains) before the picture; false shows a state in flight.
    bool settle = true;
    // Whether the phone's process ends and a new one starts on its data folder before the action.
    bool relaunch = false;
    // The phone the step runs on and shows; none: the walk's own phone.
    platform::Device* device = nullptr;
};

// What a step's action answers: "" when holds, else problem.
inline std::string check(bool holds, const std::string& problem) { return holds ? "" : problem; }

// Plays the walk into folder (created when missing); answers the number of steps that failed, and
// prints each step and problem.
int runScreensWalk(const std::filesystem::path& folder);

}  // namespace tandivo::app
