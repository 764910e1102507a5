/*
 * Fills a row with a section's title and thumbnail, the latter arriving through a completion
 * guarded by fill_, and lays the title out in the main label's frame.
 */
#include "posts_ui/MySectionHeaderUITableViewCell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {

MySectionHeaderUITableViewCell::MySectionHeaderUITableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    imageView()->setIdentifier("imageView");
    imageView()->setContentMode(platform::ui::ContentMode::AspectFill);
    imageView()->setClipsToBounds(true);
    title_ = std::make_shared<platform::ui::SummaryLabel>();
    title_->setIdentifier("label");
    title_->setFont(platform::ui::Font::boldSystem(17));
    contentView()->addSubview(title_);
}

void MySectionHeaderUITableViewCell::setSection(const MyTD_Section& section) {
    platform::assertMainQueue("MySectionHeaderUITableViewCell::setSection");
    // Starts a new fill before anything is set, so a thumbnail still under way for the previous
    // section no longer counts.
    fill_.begin();
    label()->setText(section.details.title);
    // Each fill starts from the empty picture: a reused cell never keeps another section's thumbnail.
    imageView()->setImage(ImageResources::imageNamed(kEmptyImage));
    auto self = std::static_pointer_cast<MySectionHeaderUITableViewCell>(shared_from_this());
    // Asked for after the empty picture is set, so even a thumbnail delivered at once is not
    // overwritten. Without an image the empty picture stays.
    section.details.getThumbnailWithCompletion(
        fill_.later(self, [](MySectionHeaderUITableViewCell& cell, const auto& image, const auto&) {
            if (image) cell.imageView()->setImage(*image);
        }));
}

void MySectionHeaderUITableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // Half the width gives a circle as long as the picture's frame is square.
    imageView()->setCornerRadius(imageView()->frame().width() / 2);
    title_->setFrame(textLabel()->frame());
    // Needs the frame set just above, since the number of lines follows from its height.
    title_->fitLinesToHeight();
}

}  // namespace tandivo
