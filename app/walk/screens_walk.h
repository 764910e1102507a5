#pragma once
// The scripted walk of `tandivo --screens [folder]`: every area of the walk (screens_walk_area.h) in order
// on one fresh walk World (walk_world.h), one numbered PNG per step and an index.md of what each shows;
// and `tandivo --screens-area <area> [folder]`: one area alone on a fresh walk World of its own, so that
// the areas play side by side (the tests play each area as one entry). A new screen adds its steps to the
// area it belongs to, or a new area to the list in screens_walk.cpp and to the tests' list in
// app/CMakeLists.txt. Either plays at the plain lengths of the walk's data or, as the long-data walk, at the
// lengths members reach (walk_data.h).
#include <filesystem>
#include <string>
#include <vector>

#include "app/walk/walk_data.h"

namespace tandivo::app {

class StopSignals;

// The areas' names, in the walk's order.
std::vector<std::string> screensWalkAreas();

// Plays the whole walk into folder (created when missing); answers 0 when every step passed, and prints
// each step and problem. A stop asked through stop ends the walk cleanly after the step under way: index.md
// (always replaced in one step) then lists the steps played and where the walk stopped; before the first step
// it stays the previous walk's. The long length plays the same steps with the members' longest data.
int runScreensWalk(const std::filesystem::path& folder, StopSignals& stop, WalkLength length = WalkLength::Plain);
// Why area is refused: "" when the walk has it, else a line naming the areas.
std::string screensWalkAreaRefusal(const std::string& area);
// Plays the area alone into folder, stopping as the whole walk does; an unknown area is refused on stderr
// (screensWalkAreaRefusal) with status 2, as an unknown option is, and nothing made.
int runScreensWalkArea(const std::string& area, const std::filesystem::path& folder, StopSignals& stop,
                       WalkLength length = WalkLength::Plain);

}  // namespace tandivo::app
