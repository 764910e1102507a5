#pragma once
// The header row of a post that is no event: the author's round picture and name, the creation date, the
// section, and the unread and new badges (PostHeaderCell). Registered under kReuseIdentifier by the lists
// of posts; main queue only.
#include <memory>
#include <optional>

#include "posts_ui/PostHeaderCell.h"

namespace platform::ui {
class ImageView;
}

namespace tandivo {

class MyPostPreviewProfileTableViewCell : public PostHeaderCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellProfileIdentifier";
    static constexpr const char* kEmptyProfileImage = "empty_profile.png";
    static constexpr double kPictureSide = 40;

    MyPostPreviewProfileTableViewCell();

    std::shared_ptr<platform::ui::Label> profileName() const { return profileName_; }
    std::shared_ptr<platform::ui::ImageView> profileImage() const { return profileImage_; }

    void setUser(const MyTD_User_Public& user, int64_t creationMs, const std::optional<MyTD_Section>& section);
    // The picture's tap: the author's profile, with the send row, pushed on the cell's stack once the
    // author is found.
    void onClick_ProfileImage();

    void layoutSubviews() override;
    std::string kindName() const override { return "MyPostPreviewProfileTableViewCell"; }

protected:
    void clearOwnOutlets() override;
    void authorArrived(const MyTD_User_Public& user) override;

private:
    void showEmptyPicture();

    std::shared_ptr<platform::ui::Label> profileName_;
    std::shared_ptr<platform::ui::ImageView> profileImage_;
};

}  // namespace tandivo
