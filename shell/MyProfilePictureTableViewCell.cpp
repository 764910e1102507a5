/*
 * Lays out a row of fixed height with a round picture at the left and a label in the remaining
 * width. setImage is the way in for both the placeholder and a real picture. showOwnProfile uses
 * it twice: at once for the placeholder, then from a callback when the stored picture arrives.
 */
#include "shell/MyProfilePictureTableViewCell.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/summary_label.h"
#include "shell/ImageResources.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {
constexpr double kSide = 80;
constexpr double kMargin = 16;
}  // namespace

MyProfilePictureTableViewCell::MyProfilePictureTableViewCell() {
    picture_ = std::make_shared<platform::ui::ImageView>();
    picture_->setIdentifier("imageView");
    picture_->setContentMode(platform::ui::ContentMode::AspectFill);
    // A long name (a group's) takes the lines the row holds and ends in "…": its editor shows it whole.
    label_ = std::make_shared<platform::ui::SummaryLabel>();
    label_->setIdentifier("label");
    contentView()->addSubview(picture_);
    contentView()->addSubview(label_);
}

void MyProfilePictureTableViewCell::setImage(const platform::media::Image& image) {
    picture_->setImage(image);
    // Taken from kSide and not from the view's frame, so the radius is right even before the first
    // layout. It gives a circle only while layoutSubviews keeps the picture a kSide square.
    picture_->setCornerRadius(kSide / 2);
    picture_->setClipsToBounds(true);
}

platform::ui::Size MyProfilePictureTableViewCell::sizeThatFits(platform::ui::Size size) const {
    return {size.width > 0 ? size.width : frame().width(), kHeight};
}

void MyProfilePictureTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    picture_->setFrame({kMargin, (content.height() - kSide) / 2, kSide, kSide});
    const double labelX = kMargin * 2 + kSide;
    // A content width of 320 puts the label at 112 and leaves 320 - 112 - 16 = 192 for it. Below
    // 128 the difference turns negative, and max holds the width at 0.
    label_->setFrame({labelX, 0, std::max(0.0, content.width() - labelX - kMargin), content.height()});
    // Must follow setFrame, as the lines are fitted to the height just given.
    label_->fitLinesToHeight();
}

void MyProfilePictureTableViewCell::showOwnProfile() {
    MyUtils::resetCell(*this);
    label_->setText(platform::localizedString("strlocUsersProfileModify"));
    setImage(ImageResources::imageNamed("empty_profile.png"));
    setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    auto manager = MyTandivo::dataManager().userLoggedManager();
    const auto logged = manager ? manager->getUserLoggedPublic() : std::nullopt;
    // With no manager or no logged member the row keeps its text, placeholder and chevron.
    if (!logged) return;
    const std::weak_ptr<MyProfilePictureTableViewCell> weakCell =
        std::static_pointer_cast<MyProfilePictureTableViewCell>(shared_from_this());
    logged->details.getImageWithCompletion(
        [weakCell](const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
            auto shown = weakCell.lock();
            if (shown && image) shown->setImage(*image);
        });
}

}  // namespace tandivo
