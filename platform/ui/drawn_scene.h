#pragma once
// What one drawing of the screen put where, in screen points and in drawing order: every view drawn, with
// the box the clips let through and how opaque its background came out, and every text with the box of
// each of its lines. Snapshot::renderScreen fills it on request; the screen checks read it. Holds the views,
// so read it on the main queue before the screen changes.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/text_layout.h"

namespace platform::ui {

class View;

struct DrawnView {
    std::shared_ptr<const View> view;
    Rect frame;                 // where it was drawn
    std::optional<Rect> clip;   // what its ancestors' clips let through (none: nothing clipped)
    double backgroundOpacity;   // its background colour's alpha times the opacity it was drawn with
};

struct DrawnText {
    size_t view = 0;           // index in DrawnScene::views of the view that drew it
    std::string text;          // the whole text, before any cut
    TextLayout layout;
    std::vector<Rect> lines;   // each line's box: its glyphs' advances by the line's height
    std::optional<Rect> clip;  // what the clips let through (the view's own included)
};

struct DrawnScene {
    Rect screen;
    std::vector<DrawnView> views;
    std::vector<DrawnText> texts;
};

}  // namespace platform::ui
