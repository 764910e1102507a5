#pragma once
// The description row of a section in the list layout: a wrapping label whose lines set the row's
// height. The label is the cell's main text label. Registered under kReuseIdentifier by the sections
// page; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Section.h"

namespace tandivo {

class MySectionDescriptionTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellDescriptionIdentifier";

    MySectionDescriptionTableViewCell();

    std::shared_ptr<platform::ui::Label> label() const { return textLabel(); }
    void setSection(const MyTD_Section& section);

    std::string kindName() const override { return "MySectionDescriptionTableViewCell"; }
};

}  // namespace tandivo
