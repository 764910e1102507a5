/*
 * Searches an application's windows for views and works out where a finger would have to land on
 * one. The searches walk each window's tree with a predicate, and hidden views are matched too, so
 * that a later tap can say why it is impossible. The tap check first narrows the view to the part
 * its superviews let through, then picks a point there and asks the windows, from the top one
 * down, which view takes the touch. Problems come back as text with tree lines, and reporting them
 * as failures is left to the caller.
 */
#include "tests/support/ui/view_finder.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"
#include "tests/support/ui/tree_dump.h"

namespace tandivo::test {
namespace {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::View;

void collect(const std::shared_ptr<View>& view, const ViewFinder::Predicate& matches,
             std::vector<std::shared_ptr<View>>& out) {
    if (matches(*view)) out.push_back(view);
    for (const auto& child : view->subviews()) collect(child, matches, out);
}

// A touch on a button may hit the label inside it, and a touch on that label may hit the button
// around it, so kinship in either direction counts. Siblings do not count: one that takes the
// touch covers the target.
bool related(const View& hit, const View& target) {
    return &hit == &target || hit.isDescendantOf(target) || target.isDescendantOf(hit);
}

}  // namespace

std::vector<std::shared_ptr<View>> ViewFinder::all(const Predicate& matches) const {
    std::vector<std::shared_ptr<View>> found;
    auto windows = application_.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) collect(*it, matches, found);
    return found;
}

std::shared_ptr<View> ViewFinder::one(const Predicate& matches, const std::string& what, std::string* problem) const {
    auto found = all(matches);
    // Visibility only settles a tie. With one hidden and one visible match the visible one wins,
    // with two visible ones the search fails, and a single match is returned even when hidden.
    if (found.size() > 1) {
        std::vector<std::shared_ptr<View>> visible;
        std::copy_if(found.begin(), found.end(), std::back_inserter(visible), [](const auto& v) { return v->isVisibleInTree(); });
        if (visible.size() == 1) return visible.front();
    }
    if (found.size() == 1) return found.front();
    if (problem) {
        *problem = (found.empty() ? "found no view with " : "found " + std::to_string(found.size()) + " views with ") + what;
        for (const auto& v : found) *problem += "\n  " + TreeDump::line(*v);
        *problem += "\nin:\n" + TreeDump::of(application_);
    }
    return nullptr;
}

ViewFinder::Predicate ViewFinder::byIdentifier(const std::string& identifier) {
    return [identifier](const View& v) { return v.identifier() == identifier; };
}

ViewFinder::Predicate ViewFinder::byText(const std::string& text) {
    return [text](const View& v) { return v.displayedText() == text; };
}

ViewFinder::TapPoint ViewFinder::tapPoint(const View& view, std::optional<Point> at) const {
    TapPoint result;
    const std::string name = TreeDump::line(view);
    platform::ui::Window* window = view.window();
    if (!window || window->hidden()) {
        result.problem = name + " is not on screen";
        return result;
    }
    // Starts as the whole view in window coordinates and shrinks with each superview on the way
    // up. A view spanning x 0 to 100 in a parent that ends at 60 keeps 0 to 60, so its default tap
    // lands at x 30.
    Rect visible = view.convertToWindow(view.bounds());
    for (const View* v = &view; v;) {
        if (v->hidden()) {
            result.problem = name + (v == &view ? " is hidden" : " is inside a hidden view: " + TreeDump::line(*v));
            return result;
        }
        // Each view's own alpha is compared, not the product along the chain, so two faint views
        // nested in each other can both pass.
        if (v->alpha() < View::kInvisibleAlpha) {
            result.problem = name + (v == &view ? " is transparent" : " is inside a transparent view: " + TreeDump::line(*v));
            return result;
        }
        // The target itself is exempt here. A control is checked below, and any other view is left
        // to the hit test, which may give the touch to a view around it.
        if (v != &view && !v->userInteractionEnabled()) {
            result.problem = name + " is inside a view that takes no touches: " + TreeDump::line(*v);
            return result;
        }
        if (v != &view) {
            visible = visible.intersection(v->convertToWindow(v->bounds()));
        }
        auto parent = v->superview();
        v = parent.get();
    }
    if (auto* control = const_cast<View&>(view).asControl()) {
        if (!control->enabled()) {
            result.problem = name + " is disabled";
            return result;
        }
        if (!control->userInteractionEnabled()) {
            result.problem = name + " takes no touches";
            return result;
        }
    }
    if (visible.isEmpty()) {
        result.problem = name + " is out of sight (outside its superviews' bounds)";
        return result;
    }
    result.point = at ? view.convertToWindow(*at) : visible.center();
    // Only a point given by the caller can fall outside, since the centre of a rectangle that is
    // not empty lies within it. That is why at can be read without a check in the message.
    if (!visible.contains(result.point)) {
        result.problem = name + " does not show the point " + std::to_string(at->x) + "," + std::to_string(at->y);
        return result;
    }
    // Windows need not start at the screen's corner (a banner parked above it): compare on the screen.
    const Point onScreen{result.point.x + window->frame().minX(), result.point.y + window->frame().minY()};
    auto windows = application_.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Rect frame = (*it)->frame();
        if (!frame.contains(onScreen)) continue;
        auto hit = (*it)->hitTest({onScreen.x - frame.minX(), onScreen.y - frame.minY()});
        // A window that takes no touch at this point lets it through to the one below. The first
        // window that does take it decides, so a hit in a higher window means the target is
        // covered.
        if (!hit) continue;
        if (it->get() != window || !related(*hit, view)) {
            result.problem = name + " is covered by " + TreeDump::line(*hit);
            for (auto up = hit->superview(); up; up = up->superview()) result.problem += "\n    in " + TreeDump::line(*up);
            return result;
        }
        result.window = window;
        return result;
    }
    result.problem = name + " takes no touches";
    return result;
}

}  // namespace tandivo::test
