/*
 * Runs the text, control and scroll checks in turn over one index of the drawn scene. Each appends
 * to the same list, so problems come out grouped in that order.
 */
#include "app/screen_checks/screen_check.h"

#include "app/screen_checks/drawn_scene_index.h"
#include "app/screen_checks/screen_control_checks.h"
#include "app/screen_checks/screen_scroll_checks.h"
#include "app/screen_checks/screen_text_checks.h"
#include "platform/runtime/device.h"
#include "platform/ui/drawn_scene.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

std::vector<ScreenProblem> screenProblems(Application& application, const DrawnScene& drawn, const KnownWords* words) {
    platform::assertMainQueue("screenProblems");
    // Borrows drawn, and lives just as long as this call.
    const DrawnSceneIndex index(drawn);
    std::vector<ScreenProblem> problems;
    checkScreenTexts(index, words, problems);
    checkScreenControls(application, index, problems);
    checkScrollRest(index, problems);
    return problems;
}

}  // namespace tandivo::screen_checks
