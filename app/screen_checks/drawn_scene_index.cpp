/*
 * Gives the screen checks geometry and naming over one drawn scene, with views referred to by
 * their position in drawing order. The constructor maps each view to its position and works out
 * its layer; later questions climb from a view through its superviews and look the result up in
 * that map. The scene is held by reference, so it must outlive the index and keep its views
 * unchanged.
 */
#include "app/screen_checks/drawn_scene_index.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

namespace {

constexpr size_t kShownTextLength = 40;

// The view's text as a problem quotes it: the first line, at most kShownTextLength characters.
std::string quoted(const View& view) {
    std::string text = view.displayedText();
    text = text.substr(0, text.find('\n'));
    if (text.empty()) return "";
    size_t bytes = 0;
    size_t characters = 0;
    while (bytes < text.size() && characters < kShownTextLength) {
        // Steps over a whole UTF-8 character, since bytes of the form 10xxxxxx continue the one
        // before: "è" takes two bytes but counts once, and the cut never splits it.
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
        ++characters;
    }
    return " \"" + text.substr(0, bytes) + (bytes < text.size() ? "…" : "") + "\"";
}

}  // namespace

DrawnSceneIndex::DrawnSceneIndex(const DrawnScene& scene) : scene_(scene) {
    for (size_t i = 0; i < scene.views.size(); ++i) indexes_.emplace(scene.views[i].view.get(), i);
    layers_.resize(scene.views.size());
    for (size_t i = 0; i < scene.views.size(); ++i) {
        // Views are drawn parents first, so a parent's layer is known before its children's.
        const auto parent = scene.views[i].view->superview();
        const auto at = parent ? indexOf(*parent) : std::nullopt;
        // A window, a window's direct child and a view whose parent was not drawn each start a
        // layer; deeper views take their parent's. Window 0, its child 1 and grandchild 2 get
        // layers 0, 1 and 1.
        layers_[i] = !at || scene.views[*at].view->superview() == nullptr ? i : layers_[*at];
    }
}

std::optional<size_t> DrawnSceneIndex::indexOf(const View& view) const {
    auto it = indexes_.find(&view);
    if (it == indexes_.end()) return std::nullopt;
    return it->second;
}

Rect DrawnSceneIndex::clipped(const Rect& box, const std::optional<Rect>& clip) {
    return clip ? box.intersection(*clip) : box;
}

bool DrawnSceneIndex::paintedOver(const Rect& region, size_t after, size_t upTo) const {
    for (size_t k = after + 1; k <= upTo && k < scene_.views.size(); ++k) {
        if (scene_.views[k].backgroundOpacity < kCovering) continue;
        // One view has to cover the whole region by itself: two backgrounds hiding half each do
        // not count.
        if (within(region, visible(k))) return true;
    }
    return false;
}

std::optional<size_t> DrawnSceneIndex::screenViewOf(size_t i) const {
    // A view of no screen (a banner's own window) is held by its window.
    for (auto view = scene_.views[i].view; view; view = view->superview()) {
        // The climb starts at the view itself and ends at the first one owned by a controller, or
        // at the top. The result is empty when that view was not drawn.
        if (view->owningController() || !view->superview()) return indexOf(*view);
    }
    return std::nullopt;
}

bool DrawnSceneIndex::meantOnScreen(size_t i) const {
    const auto screenView = screenViewOf(i);
    return !screenView || visible(*screenView).intersects(scene_.screen);
}

Rect DrawnSceneIndex::screenBox(size_t i) const {
    const auto screenView = screenViewOf(i);
    if (!screenView) return scene_.screen;
    const Rect frame = scene_.views[*screenView].frame;
    // The frame is used just when it straddles the screen's edge. On a screen 390 wide, a view
    // slid to 300–690 is its own box, so its content past 390 is no fault; one parked wholly
    // outside is still measured against the screen.
    return within(frame, scene_.screen) || !frame.intersects(scene_.screen) ? scene_.screen : frame;
}

bool DrawnSceneIndex::coversScreenOf(size_t cover, size_t i) const {
    const auto screenView = screenViewOf(i);
    if (!screenView) return false;
    const Rect shown = visible(*screenView).intersection(scene_.screen);
    // A screen with nothing showing has no cover, whatever lies there.
    return !shown.isEmpty() && within(shown, visible(cover));
}

std::string DrawnSceneIndex::describe(size_t i) const {
    const View& view = *scene_.views[i].view;
    std::string text = view.kindName();
    if (!view.identifier().empty()) text += " " + view.identifier();
    text += quoted(view);
    for (auto holder = view.shared_from_this(); holder; holder = holder->superview()) {
        if (auto controller = holder->owningController()) {
            text += " in " + controller->name();
            break;
        }
    }
    const Rect& frame = scene_.views[i].frame;
    return text + " at " + pointsText(frame.minX()) + " " + pointsText(frame.minY()) + " " + pointsText(frame.width()) +
           " " + pointsText(frame.height());
}

std::string DrawnSceneIndex::pointsText(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", std::round(value * 10) / 10);
    return number;
}

bool DrawnSceneIndex::overlap(const Rect& a, const Rect& b) {
    const Rect common = a.intersection(b);
    return common.width() >= kOverlap && common.height() >= kOverlap;
}

bool DrawnSceneIndex::within(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string DrawnSceneIndex::beyond(const Rect& box, const Rect& outer, const std::string& outerName) {
    const std::pair<double, const char*> sides[] = {{outer.minX() - box.minX(), "left"},
                                                    {outer.minY() - box.minY(), "top"},
                                                    {box.maxX() - outer.maxX(), "right"},
                                                    {box.maxY() - outer.maxY(), "bottom"}};
    // Distances are positive outside and negative inside, and a tie keeps the earlier side. A box
    // from 10 to 402 across an outer one from 0 to 390 gives left -10 and right 12, so "right" is
    // named.
    auto worst = sides[0];
    for (const auto& side : sides) {
        if (side.first > worst.first) worst = side;
    }
    return pointsText(worst.first) + " pt past " + outerName + "'s " + worst.second + " edge";
}

}  // namespace tandivo::screen_checks
