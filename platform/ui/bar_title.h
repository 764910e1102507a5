#pragma once
// The title between a bar's buttons, shared by the navigation bar and the headers screens draw themselves:
// centred on the bar when its text fits there on one line (if need be a little smaller), else across all the
// room the buttons leave, on two lines or smaller, and only then cut with "…". The buttons beside it are as wide as their titles, so a
// long button title narrows the title and never runs over it. Main queue only.
#include "platform/ui/geometry.h"

namespace platform::ui {

class Label;
class View;

class BarTitle {
public:
    // Gives title the lines and the shrinking a bar title has.
    static void prepare(Label& title);
    // Places title in a bar of barWidth whose buttons leave [left, right) free, on the row [top, top +
    // height): centred on one line, or across the free room on up to two.
    static void place(Label& title, double barWidth, double left, double right, double top, double height);
    // The width a bar button takes: what its title needs, at most half the bar, so the title keeps room; 0
    // for a hidden button.
    static double buttonWidth(const View& button, double barWidth);
};

}  // namespace platform::ui
