/*
 * Shows one member in a table row: a round picture beside the name and affiliation, or the name
 * alone, centred, when there is no affiliation. setUser fills the row at once with a placeholder
 * picture and asks for the thumbnail, which replaces it later; showUnknown gives a blank row for
 * an id whose member is not at hand. Both store shownUserId_, which the thumbnail callback checks
 * before touching the row. The two name labels share the same space, and exactly one of them is
 * visible after either call.
 */
#include "messaging_ui/MyContactProfileTableViewCell.h"

#include <algorithm>

#include "core/MyUtils.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/CellParts.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kPictureSide = 60;
constexpr double kMargin = 12;
constexpr double kLineHeight = 24;

}  // namespace

MyContactProfileTableViewCell::MyContactProfileTableViewCell() {
    profileImage_ = std::make_shared<platform::ui::ImageView>();
    profileImage_->setIdentifier("profileImage");
    profileImage_->setContentMode(platform::ui::ContentMode::AspectFill);
    profileName_ = cellLabel("profileName", platform::ui::Font::boldSystem(16));
    profileAffiliation_ = cellLabel("profileAffiliation", platform::ui::Font::system(13));
    profileAffiliation_->setTextColor(platform::ui::Color::darkGray());
    profileNameCentered_ = cellLabel("profileNameCentered", platform::ui::Font::boldSystem(16));
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             profileImage_, profileName_, profileAffiliation_, profileNameCentered_}) {
        contentView()->addSubview(view);
    }
}

void MyContactProfileTableViewCell::makeCircular() {
    // Half of the side, 30, makes a circle only while layoutSubviews keeps the picture 60 by 60;
    // without clipping, the image's corners would still show.
    profileImage_->setCornerRadius(kPictureSide / 2);
    profileImage_->setClipsToBounds(true);
}

void MyContactProfileTableViewCell::setUser(const MyTD_User_Public& user) {
    const MyTD_User_Public_Details& details = user.details;
    // Set before the thumbnail is requested, because the callback compares its own copy of the id
    // with this one.
    shownUserId_ = details.userId;
    // Put in before the request, so the former member's face is gone at once and the placeholder
    // cannot overwrite a thumbnail that comes back immediately. It also stays if no image arrives.
    profileImage_->setImage(ImageResources::imageNamed("empty_profile.png"));
    makeCircular();
    std::weak_ptr<MyContactProfileTableViewCell> weak =
        std::static_pointer_cast<MyContactProfileTableViewCell>(shared_from_this());
    details.getThumbnailWithCompletion(
        [weak, userId = details.userId](const std::optional<platform::media::Image>& image,
                                        const std::optional<platform::Error>&) {
            auto self = weak.lock();
            // A reused row shows another member by now.
            if (!self || self->shownUserId_ != userId) return;
            if (image) self->profileImage_->setImage(*image);
            self->makeCircular();
        });
    const std::string fullname = details.fullname();
    profileName_->setText(fullname);
    // Both name labels get the text, and the flags below pick the one that shows: with an
    // affiliation the upper name and the line under it, without one the centred name.
    profileNameCentered_->setText(fullname);
    profileAffiliation_->setText(details.affiliation);
    const bool oneLine = MyUtils::isStringEmptyOrNull(details.affiliation);
    profileName_->setHidden(oneLine);
    profileAffiliation_->setHidden(oneLine);
    profileNameCentered_->setHidden(!oneLine);
}

// Replacing the id also makes a thumbnail still on its way for a different member fail the
// callback's check, so it cannot land on this blank row.
void MyContactProfileTableViewCell::showUnknown(const std::string& userId) {
    shownUserId_ = userId;
    profileImage_->setImage(ImageResources::imageNamed("empty_profile.png"));
    makeCircular();
    for (const auto& label : {profileName_, profileAffiliation_, profileNameCentered_}) label->setText("");
    profileName_->setHidden(true);
    profileAffiliation_->setHidden(true);
    profileNameCentered_->setHidden(false);
}

platform::ui::Size MyContactProfileTableViewCell::sizeThatFits(platform::ui::Size size) const {
    // The proposed height is ignored, and a width of 0 or less falls back to the row's present
    // width.
    return {size.width > 0 ? size.width : frame().width(), kHeight};
}

void MyContactProfileTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    profileImage_->setFrame({kMargin, (content.height() - kPictureSide) / 2, kPictureSide, kPictureSide});
    const double x = kMargin * 2 + kPictureSide;
    // For a content area 320 wide, x is 84 and the width 224; the floor at 0 covers rows narrower
    // than the picture and margins.
    const double width = std::max(0.0, content.width() - x - kMargin);
    const double middle = content.height() / 2;
    // The name ends at the middle line and the affiliation starts there, while the centred name
    // straddles it. In a content area 84 high they span 18 to 42, 42 to 66 and 30 to 54.
    profileName_->setFrame({x, middle - kLineHeight, width, kLineHeight});
    profileAffiliation_->setFrame({x, middle, width, kLineHeight});
    profileNameCentered_->setFrame({x, middle - kLineHeight / 2, width, kLineHeight});
}

}  // namespace tandivo
