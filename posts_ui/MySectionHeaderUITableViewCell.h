#pragma once
// The first row of a section in the list layout: its thumbnail in a circle ("section_empty.png" until it
// arrives) and its title, in as many lines as the row holds and ending in "…" when longer (the section's
// page shows it whole). The picture is the cell's own image; the title takes the main label's place. A
// thumbnail that arrives after the cell moved on to another section is dropped. Registered under
// kReuseIdentifier by the sections page; main queue only.
#include <memory>
#include <string>

#include "platform/ui/summary_label.h"
#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Section.h"
#include "posts_ui/PostCellFill.h"

namespace tandivo {

class MySectionHeaderUITableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellHeaderIdentifier";
    static constexpr const char* kEmptyImage = "section_empty.png";

    MySectionHeaderUITableViewCell();

    std::shared_ptr<platform::ui::Label> label() const { return title_; }
    const PostCellFill& fill() const { return fill_; }

    void setSection(const MyTD_Section& section);

    void layoutSubviews() override;
    std::string kindName() const override { return "MySectionHeaderUITableViewCell"; }

private:
    std::shared_ptr<platform::ui::SummaryLabel> title_;
    PostCellFill fill_;
};

}  // namespace tandivo
