#pragma once
// A row with an icon, a text and, for a count above 0, a round badge with that count: the my-posts and
// favourites rows of the sections page, and the sponsor page's rows. The icon and text are the cell's own
// image and main label, so MyUtils::resetCell clears them. Registered under kReuseIdentifier; main queue only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/table_view_cell.h"

namespace tandivo {

class MySectionBadgeTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellBadgeIdentifier";

    MySectionBadgeTableViewCell();

    std::shared_ptr<platform::ui::ImageView> iconImageView() const { return imageView(); }
    std::shared_ptr<platform::ui::Label> myTextLabel() const { return textLabel(); }
    std::shared_ptr<platform::ui::Label> unreadLabel() const { return unreadLabel_; }

    void setMyText(const std::string& text);
    void setIcon(const platform::media::Image& icon);
    // 0 or less hides the badge.
    void setUnreadNum(int64_t count);

    void layoutSubviews() override;
    std::string kindName() const override { return "MySectionBadgeTableViewCell"; }

private:
    std::shared_ptr<platform::ui::Label> unreadLabel_;
};

}  // namespace tandivo
