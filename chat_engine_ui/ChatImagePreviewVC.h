#pragma once
// The confirmation of a picked picture before the conversation screen sends it: the picture and "> " with
// its recipient's name. Send unwinds to the conversation screen with the picture set; Cancel unwinds with
// none. The scene "ChatImagePreviewVC", presented by the conversation screen ("imagePreview"); the
// fields are set before the view loads. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatImagePreviewVC : public platform::ui::ViewController {
public:
    static constexpr const char* kUnwindToMessages = "unwindToMessagesVCsegue";

    std::optional<platform::media::Image> image;
    std::string recipientFullname;

    void sendAction();
    void cancelAction();

    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::ui::Label> recipientFullnameLabel() const { return recipientFullnameLabel_; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> recipientFullnameLabel_;
};

}  // namespace tandivo::chat
