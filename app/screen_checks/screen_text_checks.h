#pragma once
// The screen checks of texts (screen_check.h): each text inside its view and on the screen, none lying on
// another of its layer where both show, no word broken across lines, no text cut with "…" but as the
// toolkit's rule allows (summary_label.h), and, given words, no word a text may not hold. Main queue only.
#include <vector>

#include "app/screen_checks/screen_check.h"

namespace tandivo::screen_checks {

class DrawnSceneIndex;
class KnownWords;

void checkScreenTexts(const DrawnSceneIndex& index, const KnownWords* words, std::vector<ScreenProblem>& problems);

}  // namespace tandivo::screen_checks
