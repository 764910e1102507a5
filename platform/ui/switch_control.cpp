/*
 * Keeps an on/off state, flips it on a tap and draws it as a rounded track with a white knob.
 */
#include "platform/ui/switch_control.h"

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"

namespace platform::ui {

Switch::Switch() { setFrame({0, 0, 51, 31}); }

void Switch::setOn(bool on, bool) {
    assertMainQueue("Switch::setOn");
    on_ = on;
}

void Switch::tapped() {
    // Flipped before the actions go out, so a handler that reads on() gets the new state.
    on_ = !on_;
    sendActions(ControlEvent::ValueChanged);
}

std::string Switch::dumpDetails() const { return (on_ ? " on" : " off") + Control::dumpDetails(); }

void Switch::draw(Canvas& canvas) const {
    const double w = frame().width();
    const double h = frame().height();
    canvas.fillRect({0, 0, w, h}, on_ ? onTint_ : Color::rgb(0xE5E5EA), h / 2);
    // The knob keeps 2 points clear all round: at 51 by 31 it is 27 wide, at x = 2 when off and 51
    // - 27 - 2 = 22 when on.
    const double knob = h - 4;
    canvas.fillEllipse({on_ ? w - knob - 2 : 2, 2, knob, knob}, Color::white());
}

}  // namespace platform::ui
