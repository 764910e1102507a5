#pragma once
// The title between a bar's buttons, shared by the navigation bar and the headers screens draw themselves:
// centred on the bar when its text fits there on one line (if need be a little smaller), else across all the
// room the buttons leave, on two lines or smaller, and only then cut with "…" (a summary, summary_label.h).
// The buttons beside it are as wide as their titles, so a long button title narrows the title and never
// runs over it. Main queue only.
#include <memory>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/summary_label.h"

namespace platform::ui {

class Label;
class View;

class BarTitle {
public:
    // A title with the lines and the shrinking a bar title has, under identifier (none when empty).
    static std::shared_ptr<SummaryLabel> make(const std::string& identifier, Font font);
    // Places title in a bar of barWidth whose buttons leave [left, right) free, on the row [top, top +
    // height): centred on one line, or across the free room on up to two.
    static void place(Label& title, double barWidth, double left, double right, double top, double height);
    // The width a bar button takes: what its title needs, at most half the bar, so the title keeps room; 0
    // for a hidden button.
    static double buttonWidth(const View& button, double barWidth);
};

}  // namespace platform::ui
