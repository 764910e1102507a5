#pragma once
// A row of the side menu: the entry's icon, its text and a round unread badge, as wide as its count needs,
// that hides at 0. The
// icon and text are the cell's own image and main label, so MyUtils::resetCell clears them. Made by the
// menu table's registration under kReuseIdentifier; main queue only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/table_view_cell.h"

namespace tandivo {

class MyLateralMenuMainTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "cellBadgeIdentifier";
    static constexpr double kBadgeSide = 24;

    MyLateralMenuMainTableViewCell();

    std::shared_ptr<platform::ui::ImageView> iconImageView() const { return imageView(); }
    std::shared_ptr<platform::ui::Label> myTextLabel() const { return textLabel(); }
    std::shared_ptr<platform::ui::Label> unreadLabel() const { return unreadLabel_; }

    void setMyText(const std::string& text);
    void setIcon(std::optional<platform::media::Image> image);
    // 0 or less hides the badge; otherwise it shows the number in a circle, or a pill for a long one.
    void setUnreadNum(int64_t number);

    void layoutSubviews() override;
    std::string kindName() const override { return "MyLateralMenuMainTableViewCell"; }

private:
    // The badge at the row's end, as wide as its count needs.
    void placeBadge();

    std::shared_ptr<platform::ui::Label> unreadLabel_;
};

}  // namespace tandivo
