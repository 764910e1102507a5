#pragma once
// A row showing one picture centred with a caption under it, filled from bytes or from a media record's
// thumbnail. Made by its table's registration; main queue only.
#include <memory>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

struct MyTD_Media;

class ImageCenteredNoButtonTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr double kHeight = 240;

    ImageCenteredNoButtonTableViewCell();

    std::shared_ptr<platform::ui::ImageView> imageV() const { return imageV_; }
    std::shared_ptr<platform::ui::Label> labelCaption() const { return caption_; }

    // Shows the picture the bytes hold; bytes that are no picture leave no picture.
    void setImageFromData(const platform::Bytes& data);
    void setLabel(const std::string& text);
    // The record's thumbnail and caption; a record without thumbnail bytes leaves the cell as it was.
    void setMedia(const MyTD_Media& media);

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
    std::string kindName() const override { return "ImageCenteredNoButtonTableViewCell"; }

private:
    std::shared_ptr<platform::ui::ImageView> imageV_;
    std::shared_ptr<platform::ui::Label> caption_;
};

}  // namespace tandivo
