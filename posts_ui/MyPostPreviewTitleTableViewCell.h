#pragma once
// The title row of a post: one label that wraps to as many lines as the title needs (the row's height is
// measured). The label is the cell's main text label, so MyUtils::resetCell clears it. Registered under
// kReuseIdentifier by the lists of posts; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace tandivo {

class MyPostPreviewTitleTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellTitleIdentifier";

    MyPostPreviewTitleTableViewCell();

    std::shared_ptr<platform::ui::Label> labelTitle() const { return textLabel(); }
    void setTitle(const std::string& title);

    std::string kindName() const override { return "MyPostPreviewTitleTableViewCell"; }
};

}  // namespace tandivo
