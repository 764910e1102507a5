/*
 * Compares the vertical offset of the scroll views in a drawn scene with their resting range and
 * appends a problem for one outside it.
 */
#include "app/screen_checks/screen_scroll_checks.h"

#include "app/screen_checks/drawn_scene_index.h"
#include "platform/ui/scroll_view.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

void checkScrollRest(const DrawnSceneIndex& index, std::vector<ScreenProblem>& problems) {
    const DrawnScene& scene = index.scene();
    for (size_t i = 0; i < scene.views.size(); ++i) {
        const auto* list = dynamic_cast<const ScrollView*>(scene.views[i].view.get());
        if (!list || list->tracking() || list->dragging() || list->decelerating()) continue;
        // A list clipped away or lying off the screen shows no band, so its offset is not judged.
        if (index.visible(i).intersection(scene.screen).isEmpty()) continue;
        const double y = list->contentOffset().y;
        // The slack only decides whether to report; the distance reported is the whole one. With
        // maxOffsetY 300 and y at 340, that is 40.
        if (y > list->maxOffsetY() + DrawnSceneIndex::kSlack) {
            problems.push_back({index.describe(i), "rests " + DrawnSceneIndex::pointsText(y - list->maxOffsetY()) +
                                                       " pt past the end of its content: a band shows below it"});
        } else if (y < list->minOffsetY() - DrawnSceneIndex::kSlack) {
            problems.push_back({index.describe(i), "rests " + DrawnSceneIndex::pointsText(list->minOffsetY() - y) +
                                                       " pt above the start of its content: a band shows above it"});
        }
    }
}

}  // namespace tandivo::screen_checks
