#pragma once
// An entry of a navigation bar (left or right): a title or an image and an action. The bar shows it as a
// real button whose identifier is the item's (or its title). Plain value; the action should capture its
// screen weakly.
#include <functional>
#include <optional>
#include <string>

#include "platform/media/image.h"

namespace platform::ui {

struct BarButtonItem {
    enum class Style { Plain, Done };
    std::string title;
    std::optional<media::Image> image;
    std::string identifier;
    Style style = Style::Plain;
    bool enabled = true;
    std::function<void()> action;
};

}  // namespace platform::ui
