/*
 * Checks a drawn scene for problems: one index is built over it, and the text checks, then the
 * control checks, read that index and are handed the same list to fill.
 */
#include "platform/ui/screen_check.h"

#include "platform/runtime/device.h"
#include "platform/ui/drawn_scene.h"
#include "platform/ui/drawn_scene_index.h"
#include "platform/ui/screen_control_checks.h"
#include "platform/ui/screen_text_checks.h"

namespace platform::ui {

std::vector<ScreenProblem> screenProblems(Application& application, const DrawnScene& drawn, const KnownWords* words) {
    assertMainQueue("screenProblems");
    const DrawnSceneIndex index(drawn);
    std::vector<ScreenProblem> problems;
    checkScreenTexts(index, words, problems);
    checkScreenControls(application, index, problems);
    return problems;
}

}  // namespace platform::ui
