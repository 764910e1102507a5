#pragma once
// A button of an alert or action sheet: its title, style and handler (run once the alert has closed).
// Plain value; the handler should capture its screen weakly.
#include <functional>
#include <string>

namespace platform::ui {

struct AlertAction {
    enum class Style { Default, Cancel, Destructive };
    std::string title;
    Style style = Style::Default;
    std::function<void()> handler;
    bool enabled = true;
};

}  // namespace platform::ui
