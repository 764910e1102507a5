#pragma once
// The plain "strlocBack" item the viewers put on the left of their navigation bar. Main queue only.
#include <functional>

#include "platform/ui/bar_button_item.h"

namespace tandivo {

// The action should capture its screen weakly.
platform::ui::BarButtonItem viewerBackItem(std::function<void()> action);

}  // namespace tandivo
