/*
 * Shows a post's author in the header row, on top of what PostHeaderCell provides. The row starts
 * with no name and a placeholder picture; authorArrived passes the author to setUser, which fills
 * in the name, date and section and asks for the picture, put in when it comes. A tap on the
 * picture opens the author's profile on the navigation stack the cell was given.
 */
#include "posts_ui/MyPostPreviewProfileTableViewCell.h"

#include <algorithm>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "posts/MyTD_Section.h"
#include "shell/ImageResources.h"
#include "users/MyTD_User_Public.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr double kMargin = 10;
// Margin, picture, margin: 10 + 40 + 10 = 60.
constexpr double kTextLeft = 2 * kMargin + MyPostPreviewProfileTableViewCell::kPictureSide;

}  // namespace

MyPostPreviewProfileTableViewCell::MyPostPreviewProfileTableViewCell() {
    profileName_ = std::make_shared<platform::ui::Label>();
    profileName_->setIdentifier("profileName");
    profileName_->setFont(platform::ui::Font::boldSystem(14));
    profileImage_ = std::make_shared<platform::ui::ImageView>();
    profileImage_->setIdentifier("profileImage");
    // Given a size before any layout because showEmptyPicture takes the corner radius from the
    // width: 40 / 2 = 20 makes the square picture a circle.
    profileImage_->setFrame({kMargin, kMargin, kPictureSide, kPictureSide});
    contentView()->addSubview(profileName_);
    contentView()->addSubview(profileImage_);
    profileImage_->setUserInteractionEnabled(true);
    // The recognizer lives in the cell's own picture, so it never outlives the cell.
    profileImage_->addGestureRecognizer(
        std::make_shared<platform::ui::TapGestureRecognizer>([this] { onClick_ProfileImage(); }));
}

void MyPostPreviewProfileTableViewCell::clearOwnOutlets() {
    profileName_->setText("");
    showEmptyPicture();
}

void MyPostPreviewProfileTableViewCell::showEmptyPicture() {
    profileImage_->setImage(ImageResources::imageNamed(kEmptyProfileImage));
    profileImage_->setClipsToBounds(true);
    profileImage_->setCornerRadius(profileImage_->frame().width() / 2);
}

// Reads post_ without a test, so it may run only after the cell has been given its post.
void MyPostPreviewProfileTableViewCell::authorArrived(const MyTD_User_Public& user) {
    setUser(user, post_->details.timestamp_creation, shownSection());
}

void MyPostPreviewProfileTableViewCell::setUser(const MyTD_User_Public& user, int64_t creationMs,
                                                const std::optional<MyTD_Section>& section) {
    // Set before the request, so a reused cell does not show the former author's picture while the
    // new one loads.
    showEmptyPicture();
    auto self = std::static_pointer_cast<MyPostPreviewProfileTableViewCell>(shared_from_this());
    user.details.getImageWithCompletion(
        fill_.later(self, [](MyPostPreviewProfileTableViewCell& cell, const auto& image, const auto&) {
            // Without a picture the placeholder set above stays.
            if (!image) return;
            cell.profileImage_->setImage(*image);
            cell.profileImage_->setClipsToBounds(true);
            cell.profileImage_->setCornerRadius(cell.profileImage_->frame().width() / 2);
        }));
    profileName_->setText(user.details.fullname());
    setDateAndSection(creationMs, section);
}

void MyPostPreviewProfileTableViewCell::onClick_ProfileImage() {
    // A tap does nothing while the cell has no post or no navigation stack to push on.
    if (!post_ || !nv()) return;
    MyContactProfileViewController::openUserProfile(nv_, post_->details.creatorId, true);
}

void MyPostPreviewProfileTableViewCell::layoutSubviews() {
    PostHeaderCell::layoutSubviews();
    // The texts run from 60 to textRight(): 300 gives a width of 240, while anything under 60
    // gives 0 instead of a negative width.
    const double width = std::max(0.0, textRight() - kTextLeft);
    profileImage_->setFrame(
        {kMargin, (contentView()->bounds().height() - kPictureSide) / 2, kPictureSide, kPictureSide});
    // The three lines span 4 to 24, 23 to 39 and 39 to 55, which fits the 60 high header row.
    profileName_->setFrame({kTextLeft, 4, width, 20});
    sectionLabel()->setFrame({kTextLeft, 23, width, 16});
    newsDate()->setFrame({kTextLeft, 39, width, 16});
}

}  // namespace tandivo
