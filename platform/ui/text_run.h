#pragma once
// A stretch of styled text: the pieces of a label's styled text, each with its own font and colour, and
// optionally a background colour behind it and the link it stands for.
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace platform::ui {

struct TextRun {
    std::string text;  // UTF-8
    Font font;
    Color color = Color::black();
    std::optional<Color> background;
    std::optional<std::string> link;
    bool operator==(const TextRun&) const = default;
};

}  // namespace platform::ui
