/*
 * Lets the member choose a kind of attachment from an action sheet, then pushes the media picker
 * and hands the result back to the caller. Both sheets are built by one helper from a table of
 * choices, and each choice leads to openMediaPicker, which can also be called directly. The screen
 * is held weakly from the sheet to the final callback, so nothing is delivered to a screen that is
 * gone.
 */
#include "messaging_ui/MediaAttachSheet.h"

#include <span>

#include "messaging_ui/MyMediaPickerViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

namespace tandivo {

namespace {

// One line of the sheet: the string-table key of its title, then the media type and camera flag
// handed to the picker.
struct Choice {
    const char* key;
    const char* mediaType;
    bool camera;
};

void presentChoices(const std::shared_ptr<platform::ui::ViewController>& screen, std::span<const Choice> choices,
                    const MediaAttachSheet::Picked& picked) {
    using platform::localizedString;
    auto navigation = screen->navigationController();
    // The sheet is presented by the navigation controller, so a screen outside a navigation stack
    // shows nothing.
    if (!navigation) return;
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    const std::weak_ptr<platform::ui::ViewController> weak = screen;
    for (const auto& choice : choices) {
        sheet->addAction({localizedString(choice.key), platform::ui::AlertAction::Style::Default,
                          [weak, mediaType = std::string(choice.mediaType), camera = choice.camera, picked] {
                              if (auto shown = weak.lock()) {
                                  MediaAttachSheet::openMediaPicker(shown, mediaType, camera, picked);
                              }
                          }});
    }
    // Gives the sheet an anchor for displays where an action sheet appears as a popover.
    sheet->popoverAnchor().setSourceView(screen->view());
    navigation->present(sheet, true);
}

}  // namespace

void MediaAttachSheet::openAttachOption(const std::shared_ptr<platform::ui::ViewController>& screen, Picked picked) {
    // Order here is the order on the sheet. The camera flag separates otherwise equal types:
    // "IMAGE" with false is the plain image choice, with true the shot one.
    static constexpr Choice kChoices[] = {
        {"strlocChat_Input_Image", "IMAGE", false}, {"strlocChat_Input_Image_Shot", "IMAGE", true},
        {"strlocChat_Input_Video", "VIDEO", false}, {"strlocChat_Input_Video_Shot", "VIDEO", true},
        {"strlocChat_Input_Document", "OTHER", false},
    };
    presentChoices(screen, kChoices, picked);
}

void MediaAttachSheet::openImageOption(const std::shared_ptr<platform::ui::ViewController>& screen, Picked picked) {
    static constexpr Choice kChoices[] = {{"strlocChat_Input_Image", "IMAGE", false}};
    presentChoices(screen, kChoices, picked);
}

void MediaAttachSheet::openMediaPicker(const std::shared_ptr<platform::ui::ViewController>& screen,
                                       const std::string& mediaType, bool camera, Picked picked) {
    auto navigation = screen->navigationController();
    // Looked up again although presentChoices did so, since the screen may have left its stack
    // while the sheet was open, and direct callers skip that test.
    if (!navigation) return;
    auto picker = MyMediaPickerViewController::initForMessage(mediaType, camera);
    const std::weak_ptr<platform::ui::ViewController> weak = screen;
    picker->setSavedPressed([weak, picked](MyTD_Media media) {
        platform::Device::current().mainQueue().async([weak, picked, media = std::move(media)] {
            // picked runs on the main queue and only while the screen that asked still exists;
            // otherwise the media is dropped. It must hold a callable.
            if (weak.lock()) picked(media);
        });
    });
    // Done before the push so that the picker arrives with the tab bar already hidden; a screen
    // without a tab bar controller skips it.
    if (auto tabs = screen->tabBarController()) tabs->setTabBarHidden(true);
    navigation->push(picker, true);
}

}  // namespace tandivo
