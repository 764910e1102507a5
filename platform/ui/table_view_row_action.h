#pragma once
// One button a swipe on a table row reveals: title, style, background colour and the handler told which
// row it acted on. Plain value; its handler runs on the main queue and should capture its screen weakly.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/index_path.h"

namespace platform::ui {

struct TableViewRowAction {
    enum class Style { Default, Destructive, Normal };
    using Handler = std::function<void(const TableViewRowAction&, IndexPath)>;

    Style style = Style::Default;
    std::string title;
    Handler handler;
    std::optional<Color> color;

    // Destructive actions are red unless given a colour; the others grey.
    Color backgroundColor() const {
        if (color) return *color;
        return style == Style::Destructive ? Color::rgb(0xFF3B30) : Color::rgb(0xC7C7CC);
    }
};

}  // namespace platform::ui
