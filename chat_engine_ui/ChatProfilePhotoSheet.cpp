/*
 * Offers the sources of a profile photo and turns what was picked into an image ready for use. The
 * sheet's entries lead to presentPicker, which keeps one picker for the camera and one for the
 * library. The screen, as their delegate, is told of the pick and can hand it to scaledPicture,
 * which uses no state of this object.
 */
#include "chat_engine_ui/ChatProfilePhotoSheet.h"

#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatLocal.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/picked_media.h"

namespace tandivo::chat {

void ChatProfilePhotoSheet::present(platform::ui::ViewController& host, std::weak_ptr<platform::ui::ImagePickerDelegate> delegate,
                                    const std::shared_ptr<platform::ui::View>& anchor,
                                    std::optional<platform::ui::AlertAction> leading) {
    // The entries' handlers hold the host weakly, so an open sheet does not keep its screen alive.
    const std::weak_ptr<platform::ui::ViewController> weakHost =
        std::static_pointer_cast<platform::ui::ViewController>(host.shared_from_this());
    // Makes the handler of one source; the picker is presented when that entry is tapped, not
    // while the sheet is being built.
    const auto pick = [this, weakHost, delegate](bool camera) {
        return [this, weakHost, delegate, camera] {
            // The sheet lives no longer than its screen, which owns this object.
            if (auto shown = weakHost.lock()) presentPicker(*shown, delegate, camera);
        };
    };
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", ChatLocal::translate("Change Profile Photo"), platform::ui::AlertController::Style::ActionSheet);
    // Added before the others, which puts the screen's own entry at the top.
    if (leading) sheet->addAction(std::move(*leading));
    // A Device without a camera is offered the library only.
    if (platform::ui::Application::current().cameraAvailable()) {
        sheet->addAction({platform::localizedString("Photo"), platform::ui::AlertAction::Style::Default, pick(true)});
    }
    sheet->addAction({platform::localizedString("Photo from library"), platform::ui::AlertAction::Style::Default, pick(false)});
    sheet->addAction({platform::localizedString("Cancel"), platform::ui::AlertAction::Style::Cancel, {}});
    sheet->popoverAnchor().setSourceView(anchor);
    host.present(sheet, true);
}

void ChatProfilePhotoSheet::presentPicker(platform::ui::ViewController& host,
                                          std::weak_ptr<platform::ui::ImagePickerDelegate> delegate, bool camera) {
    // A reference to the member, so the picker made below stays for the next call.
    auto& picker = camera ? imagePickerController_ : photoLibraryController_;
    // Source, editing and delegate are set at creation only; a later call presents the same picker
    // again and its delegate argument goes unused.
    if (!picker) {
        picker = platform::ui::ViewController::create<platform::ui::ImagePickerController>();
        picker->setSourceType(camera ? platform::ui::ImagePickerController::SourceType::Camera
                                     : platform::ui::ImagePickerController::SourceType::PhotoLibrary);
        picker->setAllowsEditing(true);
        picker->setDelegate(std::move(delegate));
    }
    host.present(picker, true);
}

std::optional<platform::media::Image> ChatProfilePhotoSheet::scaledPicture(platform::ui::ImagePickerController& picker,
                                                                          const platform::ui::PickedMedia& picked,
                                                                          const std::string& who) {
    // Comes before the checks, so the picker closes even when nothing usable was picked.
    picker.dismiss(true);
    // The user's crop wins; the original serves when no edit was made.
    const auto& chosen = picked.editedImage ? picked.editedImage : picked.originalImage;
    if (!chosen) {
        platform::systemLog(who + ": the picked media holds no picture");
        return std::nullopt;
    }
    // The picture is turned upright first, and the 1200 by 1200 box is applied to the result.
    auto scaled = ChatImageUtil::scaleImage(ChatImageUtil::adjustEXIF(*chosen), {kPhotoSide, kPhotoSide});
    if (!scaled.ok()) {
        platform::systemLog(who + ": the picked picture cannot be drawn");
        return std::nullopt;
    }
    return std::move(*scaled.value);
}

}  // namespace tandivo::chat
