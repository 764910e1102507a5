#pragma once
// The member row of the user search and the invite picker: the member's thumbnail as a circle, and either
// the full name over the affiliation or, for a member without affiliation, the name alone centred on one
// line. Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/table_view_cell.h"
#include "users/MyTD_User_Public.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyContactProfileTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kNibName = "MyContactProfileTableViewCell";
    static constexpr double kHeight = 80;

    MyContactProfileTableViewCell();

    // Fills the row; a thumbnail arriving after the row was filled again for another member is dropped.
    void setUser(const MyTD_User_Public& user);
    // The row of a member whose public record cannot be had (or has not come yet): the placeholder picture
    // and an empty name.
    void showUnknown(const std::string& userId);
    // The member the row shows now.
    const std::string& shownUserId() const { return shownUserId_; }

    std::shared_ptr<platform::ui::ImageView> profileImage() const { return profileImage_; }
    std::shared_ptr<platform::ui::Label> profileName() const { return profileName_; }
    std::shared_ptr<platform::ui::Label> profileAffiliation() const { return profileAffiliation_; }
    std::shared_ptr<platform::ui::Label> profileNameCentered() const { return profileNameCentered_; }

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
    std::string kindName() const override { return kNibName; }

private:
    void makeCircular();

    std::shared_ptr<platform::ui::ImageView> profileImage_;
    std::shared_ptr<platform::ui::Label> profileName_;
    std::shared_ptr<platform::ui::Label> profileAffiliation_;
    std::shared_ptr<platform::ui::Label> profileNameCentered_;
    // Whose row this is now: the thumbnail's completion checks it.
    std::string shownUserId_;
};

}  // namespace tandivo
