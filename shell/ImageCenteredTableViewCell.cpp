/*
 * Adds a tap to the picture row: an untitled button covers the picture and opens the viewer.
 * Filling the row stores the bytes and the screen first, then lets the base class decode and show
 * them, so the tap works from the same bytes as the row.
 */
#include "shell/ImageCenteredTableViewCell.h"

#include "core/MyTD_Media.h"
#include "messaging_ui/MyTD_Image.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"

namespace tandivo {

ImageCenteredTableViewCell::ImageCenteredTableViewCell() {
    openImageButton_ = std::make_shared<platform::ui::Button>("");
    openImageButton_->setIdentifier("openImageButton");
    // The button is the cell's own and goes with it, as the other cells' buttons do.
    openImageButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { openImage(); });
    // The base constructor has already added the picture and caption, so the button lands above
    // them and receives the tap.
    contentView()->addSubview(openImageButton_);
}

void ImageCenteredTableViewCell::setImageFromData(const platform::Bytes& data,
                                                  const std::shared_ptr<platform::ui::ViewController>& vc) {
    data_ = data;
    vc_ = vc;
    ImageCenteredNoButtonTableViewCell::setImageFromData(data);
}

void ImageCenteredTableViewCell::setMedia(const MyTD_Media& media,
                                          const std::shared_ptr<platform::ui::ViewController>& vc) {
    if (!media.thumbnail_data || media.thumbnail_data->empty()) return;
    // This goes through the two-argument overload, which keeps the bytes and screen; the base
    // setMedia would only show the thumbnail.
    setImageFromData(*media.thumbnail_data, vc);
    setLabel(media.caption.value_or(""));
}

void ImageCenteredTableViewCell::openImage() {
    platform::assertMainQueue("ImageCenteredTableViewCell::openImage");
    const auto screen = vc_.lock();
    if (!screen) return;
    MyTD_Image holder;
    holder.setFromData(data_);
    holder.showImage(*screen);
}

void ImageCenteredTableViewCell::layoutSubviews() {
    // The base must place the picture first, because the button copies its frame.
    ImageCenteredNoButtonTableViewCell::layoutSubviews();
    openImageButton_->setFrame(imageV()->frame());
}

}  // namespace tandivo
