#pragma once
// The picture row that also keeps its bytes and the screen over which a full-screen viewer is to open.
// The viewer itself comes with the media viewers; until then the cell only keeps both. The screen is kept
// weakly: a cell must not keep a screen of its own table alive. Main queue only.
#include <memory>

#include "shell/ImageCenteredNoButtonTableViewCell.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class ImageCenteredTableViewCell : public ImageCenteredNoButtonTableViewCell {
public:
    std::shared_ptr<platform::ui::Label> label() const { return labelCaption(); }
    const platform::Bytes& data() const { return data_; }
    std::shared_ptr<platform::ui::ViewController> viewController() const { return vc_.lock(); }

    void setImageFromData(const platform::Bytes& data, const std::shared_ptr<platform::ui::ViewController>& vc);
    // As setMedia, keeping the thumbnail bytes and the screen; a record without thumbnail bytes changes nothing.
    void setMedia(const MyTD_Media& media, const std::shared_ptr<platform::ui::ViewController>& vc);

    std::string kindName() const override { return "ImageCenteredTableViewCell"; }

private:
    platform::Bytes data_;
    std::weak_ptr<platform::ui::ViewController> vc_;
};

}  // namespace tandivo
