#pragma once
// The picture row that also keeps its bytes and the screen over which its full-screen viewer opens: a tap
// on the picture (its button, "openImageButton") shows the image viewer for the kept bytes. The screen is
// kept weakly: a cell must not keep a screen of its own table alive. Main queue only.
#include <memory>

#include "shell/ImageCenteredNoButtonTableViewCell.h"

namespace platform::ui {
class Button;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

class ImageCenteredTableViewCell : public ImageCenteredNoButtonTableViewCell {
public:
    ImageCenteredTableViewCell();

    std::shared_ptr<platform::ui::Label> label() const { return labelCaption(); }
    const platform::Bytes& data() const { return data_; }
    std::shared_ptr<platform::ui::ViewController> viewController() const { return vc_.lock(); }

    void setImageFromData(const platform::Bytes& data, const std::shared_ptr<platform::ui::ViewController>& vc);
    // As setMedia, keeping the thumbnail bytes and the screen; a record without thumbnail bytes changes nothing.
    void setMedia(const MyTD_Media& media, const std::shared_ptr<platform::ui::ViewController>& vc);

    // The button's action: the image viewer for the kept bytes over the kept screen (MyTD_Image showImage);
    // nothing without bytes or once the screen is gone.
    void openImage();

    std::shared_ptr<platform::ui::Button> openImageButton() const { return openImageButton_; }
    void layoutSubviews() override;
    std::string kindName() const override { return "ImageCenteredTableViewCell"; }

private:
    std::shared_ptr<platform::ui::Button> openImageButton_;
    platform::Bytes data_;
    std::weak_ptr<platform::ui::ViewController> vc_;
};

}  // namespace tandivo
