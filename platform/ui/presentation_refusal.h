#pragma once
// A presentation or dismissal the toolkit refused, as recorded by the Application (the platform only
// logs such requests; tests read them here).
#include <string>

namespace platform::ui {

struct PresentationRefusal {
    std::string presenter;  // screen names, as ViewController::name() gives them
    std::string presented;
    std::string reason;     // "already presenting", "not in a window", ...
    bool operator==(const PresentationRefusal&) const = default;
};

}  // namespace platform::ui
