#pragma once
// A row with a label and an on/off switch; the screen that registers it attaches its own action to the
// switch. Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "shell/AutoSingleLabelTableViewCell.h"

namespace platform::ui {
class Switch;
}

namespace tandivo {

class MySearchSwitchTableViewCell : public AutoSingleLabelTableViewCell {
public:
    MySearchSwitchTableViewCell();

    std::shared_ptr<platform::ui::Switch> switchButton() const { return switch_; }
    // Without animation and without sending the switch's action.
    void setSwitchValue(bool on);

    void layoutSubviews() override;
    std::string kindName() const override { return "MySearchSwitchTableViewCell"; }

private:
    std::shared_ptr<platform::ui::Switch> switch_;
};

}  // namespace tandivo
