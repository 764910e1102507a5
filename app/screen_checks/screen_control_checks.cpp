#include "app/screen_checks/screen_control_checks.h"

#include <memory>

#include "app/screen_checks/drawn_scene_index.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

namespace {

using Index = DrawnSceneIndex;

// The view a tap at point (screen points) reaches: the topmost window's deepest one there.
std::shared_ptr<View> hitAt(Application& application, Point point) {
    const auto windows = application.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Rect frame = (*it)->frame();
        if (auto hit = (*it)->hitTest({point.x - frame.minX(), point.y - frame.minY()})) return hit;
    }
    return nullptr;
}

// A control with nothing to do on a tap (a blank bar button that only holds room) is no control to a member.
bool inert(const Control& control) {
    for (const ControlEvent event : {ControlEvent::TouchUpInside, ControlEvent::ValueChanged, ControlEvent::EditingDidBegin}) {
        if (control.actionCount(event) > 0) return false;
    }
    return dynamic_cast<const Button*>(&control) && control.gestureRecognizers().empty();
}

// Whether the control takes taps: enabled, and it and every view holding it let touches through.
bool takesTaps(const Control& control) {
    if (!control.enabled()) return false;
    for (auto view = control.shared_from_this(); view; view = view->superview()) {
        if (!view->userInteractionEnabled()) return false;
    }
    return true;
}

void checkReach(Application& application, const Index& index, size_t i, const Rect& shown,
                std::vector<ScreenProblem>& problems) {
    const auto& control = static_cast<const Control&>(*index.scene().views[i].view);
    if (!takesTaps(control)) return;
    const auto hit = hitAt(application, shown.center());
    if (!hit || hit.get() == &control || hit->isDescendantOf(control)) return;
    const auto at = index.indexOf(*hit);
    // A presented screen, or a cover over its own screen, takes its taps on purpose.
    if (!at || index.layer(*at) > index.layer(i) || index.coversScreenOf(*at, i)) return;
    if (control.isDescendantOf(*hit)) {
        problems.push_back({index.describe(i), "a tap at its centre misses it: it lies outside the view holding it"});
    } else {
        problems.push_back({index.describe(i), "lies under " + index.describe(*at)});
    }
}

}  // namespace

void checkScreenControls(Application& application, const Index& index, std::vector<ScreenProblem>& problems) {
    const DrawnScene& scene = index.scene();
    std::vector<size_t> controls;
    for (size_t i = 0; i < scene.views.size(); ++i) {
        const auto* control = dynamic_cast<const Control*>(scene.views[i].view.get());
        if (!control || inert(*control)) continue;
        const Rect visible = index.visible(i);
        if (visible.isEmpty()) continue;  // scrolled out of its list, or of no size
        controls.push_back(i);
        const Rect screen = index.screenBox(i);
        if (!Index::within(visible, screen) && (visible.intersects(screen) || index.meantOnScreen(i))) {
            problems.push_back({index.describe(i), "lies " + Index::beyond(visible, screen, "the screen")});
        }
        const Rect shown = visible.intersection(scene.screen);
        if (!shown.isEmpty()) checkReach(application, index, i, shown, problems);
    }
    for (size_t a = 0; a < controls.size(); ++a) {
        for (size_t b = a + 1; b < controls.size(); ++b) {
            const size_t first = controls[a];
            const size_t second = controls[b];
            if (index.layer(first) != index.layer(second)) continue;
            const auto& view = *scene.views[second].view;
            if (view.isDescendantOf(*scene.views[first].view)) continue;
            const Rect one = index.visible(first);
            const Rect other = index.visible(second);
            if (!Index::overlap(one, other) || index.paintedOver(one.intersection(other), first, second) ||
                index.coversScreenOf(second, first)) {
                continue;
            }
            problems.push_back({index.describe(first), "lies on " + index.describe(second)});
        }
    }
}

}  // namespace tandivo::screen_checks
