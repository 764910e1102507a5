#pragma once
// A section as one card (the card layout): its thumbnail filling the card (until it comes, the
// placeholder pixel for pixel on a plain ground above the bands), then the title and the description on
// bands whose text and background colours the section chooses ("" the card's own, "TRASPARENT" clear, else
// a hexadecimal colour), each text ending in "…" at its band's last line. A thumbnail that arrives after the
// cell moved on to another section is dropped.
// Registered under kReuseIdentifier by the sections page; main queue only.
#include <memory>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Section.h"
#include "posts_ui/PostCellFill.h"

namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

namespace tandivo {

class MySectionTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellSectionIdentifier";
    static constexpr platform::ui::Color kDefaultTitleText = platform::ui::Color::black();
    static constexpr platform::ui::Color kDefaultTitleBack = platform::ui::Color::white();
    static constexpr platform::ui::Color kDefaultDescText = platform::ui::Color::darkGray();
    static constexpr platform::ui::Color kDefaultDescBack = platform::ui::Color::white();

    MySectionTableViewCell();

    // The colour a section's value gives: "" the default, "TRASPARENT" clear, anything else as
    // MyUtils::colorFromHexString reads it.
    static platform::ui::Color cardColor(const std::string& value, platform::ui::Color defaultColor);

    std::shared_ptr<platform::ui::ImageView> cardImageView() const { return imageView_; }
    std::shared_ptr<platform::ui::View> titleBack() const { return titleBack_; }
    std::shared_ptr<platform::ui::Label> titleText() const { return titleText_; }
    std::shared_ptr<platform::ui::View> descriptionBack() const { return descriptionBack_; }
    std::shared_ptr<platform::ui::Label> descriptionText() const { return descriptionText_; }
    const PostCellFill& fill() const { return fill_; }

    void setSection(const MyTD_Section& section);

    void layoutSubviews() override;
    std::string kindName() const override { return "MySectionTableViewCell"; }

private:
    // Until the section's thumbnail comes.
    bool showsPlaceholder_ = false;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::View> titleBack_;
    std::shared_ptr<platform::ui::SummaryLabel> titleText_;
    std::shared_ptr<platform::ui::View> descriptionBack_;
    std::shared_ptr<platform::ui::SummaryLabel> descriptionText_;
    PostCellFill fill_;
};

}  // namespace tandivo
