#pragma once
// The screen checks of controls (screen_check.h): each control on the screen, none on another of its layer
// where both show, and each one that takes taps reached by a tap at its centre (not lying under another
// view, nor outside the view holding it). Main queue only.
#include <vector>

#include "app/screen_checks/screen_check.h"

namespace platform::ui {
class Application;
}  // namespace platform::ui

namespace tandivo::screen_checks {

class DrawnSceneIndex;

void checkScreenControls(platform::ui::Application& application, const DrawnSceneIndex& index, std::vector<ScreenProblem>& problems);

}  // namespace tandivo::screen_checks
