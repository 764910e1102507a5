#pragma once
// One picture on its own, full screen, with a Cancel that closes it. The scene "ChatShowImage", presented
// by its caller, which sets the picture before the view loads. Main queue only.
#include <memory>
#include <optional>

#include "platform/media/image.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class ImageView;
}

namespace tandivo::chat {

class ChatShowImage : public platform::ui::ViewController {
public:
    std::optional<platform::media::Image> image;

    void cancelAction();

    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
};

}  // namespace tandivo::chat
