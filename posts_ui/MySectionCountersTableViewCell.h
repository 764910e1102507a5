#pragma once
// The counters row of a section in both layouts: its posts' likes, openings and messages, each as "(n)"
// beside the mark a post's footer shows for the same counter (heart, eye, balloon).
// Registered under kReuseIdentifier by the sections page; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Section.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MySectionCountersTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellCountersIdentifier";

    MySectionCountersTableViewCell();

    std::shared_ptr<platform::ui::Label> likesLabel() const { return likesLabel_; }
    std::shared_ptr<platform::ui::Label> visualizationsLabel() const { return visualizationsLabel_; }
    std::shared_ptr<platform::ui::Label> commentsLabel() const { return commentsLabel_; }
    std::shared_ptr<platform::ui::ImageView> likesIcon() const { return likesIcon_; }
    std::shared_ptr<platform::ui::ImageView> visualizationsIcon() const { return visualizationsIcon_; }
    std::shared_ptr<platform::ui::ImageView> commentsIcon() const { return commentsIcon_; }

    void setSection(const MyTD_Section& section);

    void layoutSubviews() override;
    std::string kindName() const override { return "MySectionCountersTableViewCell"; }

private:
    std::shared_ptr<platform::ui::Label> likesLabel_;
    std::shared_ptr<platform::ui::Label> visualizationsLabel_;
    std::shared_ptr<platform::ui::Label> commentsLabel_;
    std::shared_ptr<platform::ui::ImageView> likesIcon_;
    std::shared_ptr<platform::ui::ImageView> visualizationsIcon_;
    std::shared_ptr<platform::ui::ImageView> commentsIcon_;
};

}  // namespace tandivo
