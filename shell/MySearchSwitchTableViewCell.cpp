/*
 * Keeps a switch at the right edge of a labelled row and, on layout, narrows the label to make
 * room for it.
 */
#include "shell/MySearchSwitchTableViewCell.h"

#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"

namespace tandivo {
namespace {
constexpr double kSwitchMargin = 16;
}

MySearchSwitchTableViewCell::MySearchSwitchTableViewCell() {
    switch_ = std::make_shared<platform::ui::Switch>();
    switch_->setIdentifier("switchButton");
    // In the content view, not as the accessory: clearing the cell's accessory must not take it away.
    contentView()->addSubview(switch_);
}

void MySearchSwitchTableViewCell::setSwitchValue(bool on) { switch_->setOn(on, false); }

void MySearchSwitchTableViewCell::layoutSubviews() {
    AutoSingleLabelTableViewCell::layoutSubviews();
    const platform::ui::Size size = switch_->sizeThatFits({});
    const platform::ui::Rect content = contentView()->frame();
    switch_->setFrame({content.width() - size.width - kSwitchMargin, (content.height() - size.height) / 2, size.width,
                       size.height});
    // Trims the frame the base layout has just set. With content 320 wide, a 51-wide switch and a
    // label at x 16, the switch starts at 253 and the label gets 221, ending 16 before it.
    platform::ui::Rect text = myLabel()->frame();
    text.size.width = std::max(0.0, content.width() - size.width - 2 * kSwitchMargin - text.origin.x);
    myLabel()->setFrame(text);
}

}  // namespace tandivo
