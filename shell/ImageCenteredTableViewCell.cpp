#include "shell/ImageCenteredTableViewCell.h"

#include "core/MyTD_Media.h"

namespace tandivo {

void ImageCenteredTableViewCell::setImageFromData(const platform::Bytes& data,
                                                  const std::shared_ptr<platform::ui::ViewController>& vc) {
    data_ = data;
    vc_ = vc;
    ImageCenteredNoButtonTableViewCell::setImageFromData(data);
}

void ImageCenteredTableViewCell::setMedia(const MyTD_Media& media,
                                          const std::shared_ptr<platform::ui::ViewController>& vc) {
    if (!media.thumbnail_data || media.thumbnail_data->empty()) return;
    setImageFromData(*media.thumbnail_data, vc);
    setLabel(media.caption.value_or(""));
}

}  // namespace tandivo
