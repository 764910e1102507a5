#pragma once
// The one-label row of most tables: its label wraps to as many lines as the text needs, so a table with
// automatic heights grows the row. The label is the cell's main text label, which MyUtils::resetCell
// clears. Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace tandivo {

class AutoSingleLabelTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kNibName = "AutoSingleLabelTableViewCell";

    AutoSingleLabelTableViewCell();

    std::shared_ptr<platform::ui::Label> myLabel() const { return textLabel(); }
    std::shared_ptr<platform::ui::View> cView() const { return contentView(); }
    void setMyLabelText(const std::string& text);

    std::string kindName() const override { return "AutoSingleLabelTableViewCell"; }
};

}  // namespace tandivo
