#pragma once
// A description row: one small label that wraps like the one-label row it builds on. No screen
// registers it yet. Main queue only.
#include "shell/AutoSingleLabelTableViewCell.h"

namespace tandivo {

class LabelDescriptionTableViewCell : public AutoSingleLabelTableViewCell {
public:
    LabelDescriptionTableViewCell();

    std::string kindName() const override { return "LabelDescriptionTableViewCell"; }
};

}  // namespace tandivo
