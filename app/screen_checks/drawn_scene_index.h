#pragma once
// Questions the screen checks ask of a drawn screen (drawn_scene.h): where a view was seen, which presented
// layer it belongs to, whether a region was painted over between two moments of the drawing, and how a view
// is named in a problem. Borrows the scene; main queue only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/drawn_scene.h"
#include "platform/ui/geometry.h"

namespace platform::ui {
class View;
}  // namespace platform::ui

namespace tandivo::screen_checks {

class DrawnSceneIndex {
public:
    // Points a box may pass an edge by (a centred layout's rounding) and must share both ways with another
    // to lie on it; a background at least kCovering opaque hides what was drawn under it.
    static constexpr double kSlack = 0.5;
    static constexpr double kOverlap = 1.0;
    static constexpr double kCovering = 0.5;

    explicit DrawnSceneIndex(const platform::ui::DrawnScene& scene);
    DrawnSceneIndex(const DrawnSceneIndex&) = delete;
    DrawnSceneIndex& operator=(const DrawnSceneIndex&) = delete;

    const platform::ui::DrawnScene& scene() const { return scene_; }
    // The index of view among the drawn ones, if it was drawn.
    std::optional<size_t> indexOf(const platform::ui::View& view) const;
    // The part of box the clips let through (empty when none).
    static platform::ui::Rect clipped(const platform::ui::Rect& box, const std::optional<platform::ui::Rect>& clip);
    // The part of view i the clips let through.
    platform::ui::Rect visible(size_t i) const { return clipped(scene_.views[i].frame, scene_.views[i].clip); }
    // The presented layer of view i: the index of its window's child holding it (of the window itself for
    // the window). A higher layer was drawn over a lower one.
    size_t layer(size_t i) const { return layers_[i]; }
    // Whether a view drawn after view `after`, up to view `upTo`, painted region over with its background.
    bool paintedOver(const platform::ui::Rect& region, size_t after, size_t upTo) const;
    // Whether view i is meant to be on the screen: its screen's view (its own, or the nearest one holding
    // it) shows on it; a screen parked beside it (a closed side menu) is not.
    bool meantOnScreen(size_t i) const;
    // The box view i is to keep within: the screen, or the frame of its screen's view where a container
    // slid that view partly off the screen (the content beside an open side menu).
    platform::ui::Rect screenBox(size_t i) const;
    // Whether view `cover` lies over all that shows of view i's screen: a screen's cover (a progress
    // overlay, the side menu's cover of the content) that takes its taps on purpose.
    bool coversScreenOf(size_t cover, size_t i) const;
    // Kind, identifier, text, screen and frame of view i.
    std::string describe(size_t i) const;
    // Whether two boxes share at least kOverlap both ways; whether inner lies in outer but for kSlack.
    static bool overlap(const platform::ui::Rect& a, const platform::ui::Rect& b);
    static bool within(const platform::ui::Rect& inner, const platform::ui::Rect& outer);
    // A distance in points as problems give it: to a tenth, no trailing zeros.
    static std::string pointsText(double value);
    // How far box passes outer on its worst side: "12 pt past <outerName>'s right edge".
    static std::string beyond(const platform::ui::Rect& box, const platform::ui::Rect& outer, const std::string& outerName);

private:
    // The index of the view of view i's screen (its own, or the nearest one holding it; else its window).
    std::optional<size_t> screenViewOf(size_t i) const;

    const platform::ui::DrawnScene& scene_;
    std::unordered_map<const platform::ui::View*, size_t> indexes_;
    std::vector<size_t> layers_;
};

}  // namespace tandivo::screen_checks
