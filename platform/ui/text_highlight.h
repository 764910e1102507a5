#pragma once
// A tappable stretch of styled text: the rounded background drawn behind its characters (their line boxes
// moved out by the border insets; negative insets grow the box) and the user information a tap on it
// reports. Set on StyledText over a range. Plain value, any thread.
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

struct TextHighlight {
    EdgeInsets borderInsets;
    double cornerRadius = 0;
    // Nothing is drawn without a fill.
    std::optional<Color> fill;
    nlohmann::json userInfo = nlohmann::json::object();
    bool operator==(const TextHighlight&) const = default;
};

}  // namespace platform::ui
