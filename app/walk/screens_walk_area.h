#pragma once
// One area of the screens walk (app/<area>_walk.*) and the steps it plays. An area is made on the walk's
// World (walk_world.h), brings it to what its steps need in start() (its members signed up on phones of
// their own through the log-in start, the data its screens show) and then answers its steps in order. Each
// step is a name, an action and a description; an action answers "" or what went wrong, so the walk
// doubles as a check of the screens it opens. Made and played on the walk's thread.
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
    // Whether the area's phone ends its process and a new one starts on its data folder before the action.
    bool relaunch = false;
    // The phone the step runs on and shows; none: the area's own phone.
    platform::Device* device = nullptr;
};

class ScreensWalkArea {
public:
    virtual ~ScreensWalkArea() = default;

    // Answers "" or why the area could not start.
    virtual std::string start() { return ""; }
    virtual std::vector<ScreensWalkStep> steps() = 0;
    // The phone of the steps that name none, or none when every step names its own.
    virtual platform::Device* phone() { return nullptr; }
    // Ends the phone's process and starts a new one on its data folder (outside any main-queue task).
    virtual void relaunchPhone() {}

    // What the area's members typed or picked on their phones so far, which the cloud may not hold yet:
    // data its screens may show.
    const std::vector<std::string>& enteredTexts() const { return entered_; }

protected:
    void noteEntered(std::string text) { entered_.push_back(std::move(text)); }

private:
    std::vector<std::string> entered_;
};

// A step's answer: "" when holds, else problem.
inline std::string walkCheck(bool holds, const std::string& problem) { return holds ? "" : problem; }

}  // namespace tandivo::app
