#pragma once
// The screen checks of scrolled lists (screen_check.h): each scroll view shown rests within its content,
// neither past its end nor above its start, so no band shows where content could stand. One the finger
// holds, or a fling still carries, is on its way and passes. Main queue only.
#include <vector>

#include "app/screen_checks/screen_check.h"

namespace tandivo::screen_checks {

class DrawnSceneIndex;

void checkScrollRest(const DrawnSceneIndex& index, std::vector<ScreenProblem>& problems);

}  // namespace tandivo::screen_checks
