#pragma once
// An entry of a navigation bar (left or right): a title or an image and an action, or a view of its own
// (a spinner). The bar shows a titled item as a real button whose identifier is the item's (or its
// title), tinted when a tint is set (clear hides it while it keeps its place). Plain value; the action
// should capture its screen weakly.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/color.h"

namespace platform::ui {

class ActivityIndicator;
class View;

struct BarButtonItem {
    enum class Style { Plain, Done };
    std::string title;
    std::optional<media::Image> image;
    std::string identifier;
    Style style = Style::Plain;
    bool enabled = true;
    std::function<void()> action;
    // Shown in place of a button when set; the item's identifier then names it.
    std::shared_ptr<View> customView;
    std::optional<Color> tint;

    // The system's "Cancel" item ("cancel").
    static BarButtonItem systemCancel(std::function<void()> action);
    // An item showing the spinner, which the caller keeps to start and stop it.
    static BarButtonItem spinner(std::shared_ptr<ActivityIndicator> indicator, std::string identifier);
};

}  // namespace platform::ui
