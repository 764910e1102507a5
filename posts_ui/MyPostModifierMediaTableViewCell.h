#pragma once
// One attachment row of the post editor: the thumbnail, the caption, whether the file is still to upload
// or its size once uploaded, and the remove and change buttons, which call the editor with the row's
// record. Holds the editor weakly. Registered by the editor under its reuse identifier; main queue only.
#include <memory>

#include "core/MyTD_Media.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyPostModifierViewController;

class MyPostModifierMediaTableViewCell : public platform::ui::TableViewCell {
public:
    MyPostModifierMediaTableViewCell();

    void setWithMedia(const MyTD_Media& media, const std::shared_ptr<MyPostModifierViewController>& vc);
    void onClick_Trash();
    void onClick_Modify();

    const MyTD_Media& media() const { return media_; }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::ui::Label> captionLabel() const { return captionLabel_; }
    std::shared_ptr<platform::ui::Label> infoLabel() const { return infoLabel_; }
    std::shared_ptr<platform::ui::Button> trashButton() const { return trashButton_; }
    std::shared_ptr<platform::ui::Button> modifyButton() const { return modifyButton_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "MyPostModifierMediaTableViewCell"; }

private:
    MyTD_Media media_;
    std::weak_ptr<MyPostModifierViewController> vc_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> captionLabel_;
    std::shared_ptr<platform::ui::Label> infoLabel_;
    std::shared_ptr<platform::ui::Button> trashButton_;
    std::shared_ptr<platform::ui::Button> modifyButton_;
};

}  // namespace tandivo
