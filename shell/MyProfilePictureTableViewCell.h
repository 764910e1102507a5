#pragma once
// The picture row of the profile: the picture as a circle (corner radius half the picture view's width,
// clipped) beside a label, which ends in "…" after the lines the row holds. Made by the profile's table;
// main queue only.
#include <memory>

#include "platform/media/image.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
}  // namespace platform::ui

namespace tandivo {

class MyProfilePictureTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr double kHeight = 100;

    MyProfilePictureTableViewCell();

    std::shared_ptr<platform::ui::ImageView> pictureView() const { return picture_; }
    std::shared_ptr<platform::ui::Label> label() const { return label_; }
    void setImage(const platform::media::Image& image);
    // Fills the row that opens the logged member's own profile: "strlocUsersProfileModify", the placeholder,
    // then the member's stored picture when it comes (dropped if the cell is gone by then).
    void showOwnProfile();

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
    std::string kindName() const override { return "MyProfilePictureTableViewCell"; }

private:
    std::shared_ptr<platform::ui::ImageView> picture_;
    std::shared_ptr<platform::ui::SummaryLabel> label_;
};

}  // namespace tandivo
