#pragma once
// A title row: one bold label that wraps like the one-label row it builds on. No screen registers it
// yet. Main queue only.
#include "shell/AutoSingleLabelTableViewCell.h"

namespace tandivo {

class LabelTitleTableViewCell : public AutoSingleLabelTableViewCell {
public:
    LabelTitleTableViewCell();

    std::string kindName() const override { return "LabelTitleTableViewCell"; }
};

}  // namespace tandivo
