#pragma once
// The seeded walks whose instructions decide the table's verdict, counted by this same program run again under
// callgrind: a run outside it makes and walks every scene natively, about five times faster, and most seeded
// walks already fail the table by their counted steps alone.
#include <string>
#include <vector>

#include "tests/costs/road_walks.h"
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

// growths, one for each walk, with every walk whose verdict waits for its instructions
// (undecidedWithoutInstructions) walked again under callgrind and given the costs counted there; fails the test
// when a count cannot be had.
void countInstructionsWhereUndecided(const std::vector<SeededWalk>& walks, std::vector<RoadGrowth>& growths);

// For main: when the arguments ask for the walks a run outside callgrind needs counted, walks them and answers
// the status to exit with; -1 when they do not ask.
int countAskedWalks(int argc, char** argv);

}  // namespace tandivo::test
