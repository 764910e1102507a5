#pragma once
// An on/off switch. A tap flips it and sends ValueChanged; setting it in code sends nothing. Main queue
// only.
#include "platform/ui/control.h"

namespace platform::ui {

class Switch : public Control {
public:
    Switch();

    bool on() const { return on_; }
    // Programmatic: no action is sent, whatever animated says.
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color color) { onTint_ = color; }

    Size sizeThatFits(Size) const override { return {51, 31}; }
    std::string kindName() const override { return "Switch"; }
    std::string dumpDetails() const override;
    void draw(Canvas& canvas) const override;

protected:
    void tapped() override;

private:
    bool on_ = false;
    Color onTint_ = Color::rgb(0x4CD964);
};

}  // namespace platform::ui
