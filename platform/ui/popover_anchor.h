#pragma once
// Where a popover points on a tablet: a bar button item (found by its identifier, or its title when it has
// none) or a rectangle of a source view (its bounds when the rectangle is empty). Ignored on a phone.
// Plain value; the source view is held weakly.
#include <memory>
#include <string>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

class View;

struct PopoverAnchor {
    std::string barButtonIdentifier;
    std::weak_ptr<View> sourceView;
    Rect sourceRect;

    void setBarButtonItem(const BarButtonItem& item) {
        barButtonIdentifier = item.identifier.empty() ? item.title : item.identifier;
    }
    void setSourceView(std::weak_ptr<View> view, Rect rect = {}) {
        sourceView = std::move(view);
        sourceRect = rect;
    }
};

}  // namespace platform::ui
