#pragma once
// The first step of creating a group: its name (next stays disabled while the name is blank) and an
// optional photo from a sheet (camera when the Device has one, library, and remove once one is chosen),
// shown round. Next hands the trimmed name, the photo and the flow's completion to the member step
// ("AddMembers"); cancel closes the flow, then calls the completion with nothing and cancelled. The first
// screen of "CreateGroupNavController"; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "chat_engine/ChatGroup.h"
#include "chat_engine_ui/ChatModalFlow.h"
#include "chat_engine_ui/ChatProfilePhotoSheet.h"
#include "platform/media/image.h"
#include "platform/ui/image_picker_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class ImageView;
class Label;
class TextField;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatCreateGroupVC : public platform::ui::ViewController,
                          public platform::ui::ImagePickerDelegate,
                          public ChatModalFlow<ChatGroup> {
public:
    static constexpr const char* kSegueAddMembers = "AddMembers";

    // text without the spaces and tabs at either end (a group name's blanks).
    static std::string trimmedName(const std::string& text);

    void nextAction();
    void cancelAction();
    void tapProfilePhoto();
    void textFieldDidChange();
    void removeProfilePhoto();

    const std::optional<platform::media::Image>& scaledImage() const { return scaledImage_; }
    std::shared_ptr<platform::ui::TextField> groupNameTextField() const { return groupNameTextField_; }

    void didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    void setupProfilePhoto(const platform::media::Image& image);

    std::optional<platform::media::Image> scaledImage_;
    std::shared_ptr<platform::ui::ImageView> groupImageView_;
    std::shared_ptr<platform::ui::Label> addPhotoLabel_;
    std::shared_ptr<platform::ui::TextField> groupNameTextField_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    ChatProfilePhotoSheet photoSheet_;
};

}  // namespace tandivo::chat
