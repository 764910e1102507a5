// The conversation walk's later steps: a received picture opened from its cell, the sender's sheet and the
// members' profiles the screen opens, and media picked, captioned and sent, down to the media list.
#include <cmath>
#include <filesystem>

#include "app/walk/conversation_walk.h"
#include "app/walk/walk_data.h"
#include "messaging_ui/MyChatMediaViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/MyConversationHeader.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyMediaPickerViewController.h"
#include "messaging_ui/MyMessageMediaCell.h"
#include "platform/foundation/main_bundle.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "shell/MyAppTabBarController.h"
#include "shell/TextEditorViewController.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// The newest message's media cell the screen shows, if any.
std::shared_ptr<MyMessageMediaCell> newestMediaCell(const std::shared_ptr<MyConversationChatViewController>& screen) {
    // A null screen gives a null cell, so a caller can pass on a lookup that may have failed, as
    // the steps on Bob's phone do with bobScreen(), and report both cases with one check.
    if (!screen) return nullptr;
    // The visible cells are read only after pending layout is done, so that rows added by the
    // latest messages are counted.
    screen->tableView()->layoutIfNeeded();
    std::shared_ptr<MyMessageMediaCell> newest;
    for (const auto& cell : screen->tableView()->visibleCells()) {
        auto media = std::dynamic_pointer_cast<MyMessageMediaCell>(cell);
        if (!media) continue;
        // The comparison is >= so that on equal creation times the cell later in visibleCells()
        // wins: with times 10, 20, 20 the third cell is returned. Cells of other kinds were
        // skipped above, so a newer text message does not hide the media row.
        if (!newest || media->getMessage().details.timestamp_creation >=
                           newest->getMessage().details.timestamp_creation) {
            newest = media;
        }
    }
    return newest;
}

// What the stack presents, as a T.
template <class T>
std::shared_ptr<T> mediaWalkPresented(const std::shared_ptr<platform::ui::NavigationController>& stack) {
    // The cast gives null both when nothing is presented and when something of another type is, so
    // a step's "no sheet" or "no crop" covers either case. The stack itself must not be null.
    return std::dynamic_pointer_cast<T>(stack->presentedViewController());
}

// The counterpart of mediaWalkPresented for screens pushed on the stack instead of presented over
// it. Using the wrong one of the two gives null even though the screen is up, so a new step has to
// know which way its screen opens.
template <class T>
std::shared_ptr<T> topOf(const std::shared_ptr<platform::ui::NavigationController>& stack) {
    return std::dynamic_pointer_cast<T>(stack->topViewController());
}

// A harbour at noon, 3000 × 2000: sky, sea and a quay.
platform::media::Image harbourPicture() {
    platform::media::Image picture(3000, 2000, platform::media::Rgba{0x9C, 0xC9, 0xE8, 0xFF});
    // The picture starts as sky throughout, and the loop paints over the lower part only: rows 0
    // to 1099 stay sky, 1100 to 1599 become sea and 1600 to 1999 quay. Three flat bands make a
    // wrong crop or a flipped picture easy to see.
    for (int y = 1100; y < 2000; ++y) {
        const bool quay = y >= 1600;
        for (int x = 0; x < 3000; ++x) {
            picture.setPixel(x, y, quay ? platform::media::Rgba{0xB0, 0xA4, 0x90, 0xFF}
                                        : platform::media::Rgba{0x2E, 0x6E, 0x9E, 0xFF});
        }
    }
    return picture;
}

}  // namespace

// The two steps form a chain: the second dismisses the viewer the first one opened, and its badge
// check relies on the file fetched by that opening. The lambdas hold this and the step a plain
// Device pointer, so the walk must outlive the steps, and ana_ must be set before this is called.
std::vector<ScreensWalkStep> ConversationWalk::mediaSteps() {
    platform::Device* ana = ana_->phone.get();
    return {
        {"conversation-picture-viewer", "Ana taps the picture's thumbnail: the overlay, then the image viewer in "
                                        "its own stack, the picture centred.",
         [this] {
             auto cell = newestMediaCell(ana_->screen);
             if (!cell) return std::string("no media cell");
             cell->onClick_Thumbnail();
             world_.advance(kSettleMs);
             // The viewer sits in a navigation controller of its own, so the check takes two
             // casts: first what Ana's stack presents, then the top of that inner stack.
             const auto viewer = mediaWalkPresented<platform::ui::NavigationController>(ana_->stack);
             return walkCheck(viewer && std::dynamic_pointer_cast<MyImageViewController>(viewer->topViewController()),
                              "no image viewer");
         },
         true, false, ana},
        {"conversation-picture-opened", "Back from the viewer: the same row, now without the size badge, since "
                                        "the file is on Ana's phone.",
         [this] {
             if (auto viewer = ana_->stack->presentedViewController()) viewer->dismiss(false);
             world_.advance(kSettleMs);
             // The cell is looked up again instead of being kept from the earlier step, since the
             // table may have rebuilt its rows once the download ended.
             auto cell = newestMediaCell(ana_->screen);
             return walkCheck(cell && cell->downloadInfo()->hidden(), "the size badge still shows");
         },
         true, false, ana},
    };
}

// The steps lean on one another: the first leaves the sheet open for the second to tap, and the
// third leaves Bob's profile by opening the other conversation. The two profile checks are
// opposites, with the send row expected when coming from the group and not from the one-to-one
// header.
std::vector<ScreensWalkStep> ConversationWalk::memberSteps() {
    platform::Device* ana = ana_->phone.get();
    return {
        {"conversation-sender-sheet", "In the private group Ana taps Bob's message: the sheet with Bob's full name.",
         [this] {
             openConversation(*ana_, "walk-group");
             const auto& shown = ana_->screen->getAllMessagesShown();
             for (size_t row = 0; row < shown.size(); ++row) {
                 // The index in the shown messages doubles as the table row in section 0, so
                 // skipped messages still count: if Bob's first message is third in the list, the
                 // row selected is {0, 2}. The loop ends at that first match, and the return after
                 // it is reached only when Bob has no message here.
                 if (shown[row].details.senderId != bob_->uid) continue;
                 ana_->screen->tableView()->layoutIfNeeded();
                 ana_->screen->didSelectRow(*ana_->screen->tableView(), {0, static_cast<int>(row)});
                 world_.advance(kSettleMs);
                 return walkCheck(mediaWalkPresented<platform::ui::AlertController>(ana_->stack) != nullptr, "no sheet");
             }
             return std::string("no message of bob's");
         },
         true, false, ana},
        {"conversation-sender-profile", "The sheet's action: Bob's profile, with the row that writes to him.",
         [this] {
             auto sheet = mediaWalkPresented<platform::ui::AlertController>(ana_->stack);
             if (!sheet) return std::string("no sheet");
             // Action indexes start at 0, so this is the sheet's second entry. A change in the
             // order of the sheet's actions has to be followed here.
             sheet->tapAction(1);
             world_.advance(kSettleMs);
             auto profile = topOf<MyContactProfileViewController>(ana_->stack);
             return walkCheck(profile && profile->sendEnabled(), "no profile of bob's with the send row");
         },
         true, false, ana},
        {"conversation-header-profile", "Back in the one-to-one conversation, the header's picture and name tapped: "
                                        "Bob's profile without the send row.",
         [this] {
             openConversation(*ana_, "walk-chat");
             // The tap goes through the button's own control event and not a direct call to the
             // screen, so the step also covers the wiring between header and screen.
             ana_->screen->header()->headerButtonProfile()->sendActions(platform::ui::ControlEvent::TouchUpInside);
             world_.advance(kSettleMs);
             auto profile = topOf<MyContactProfileViewController>(ana_->stack);
             return walkCheck(profile && !profile->sendEnabled(), "no profile of bob's without the send row");
         },
         true, false, ana},
    };
}

// Both helpers are local, so the steps capture them by value: the steps run after this function
// has returned, and a reference would dangle. The order of the steps matters, because each send is
// checked by the step that follows or performs it, and the last one counts what the others left in
// the conversation.
std::vector<ScreensWalkStep> ConversationWalk::pickerSteps() {
    platform::Device* ana = ana_->phone.get();
    platform::Device* bob = bob_->phone.get();
    // Bob's conversation screen, opened from his tab bar earlier in the walk.
    const auto bobScreen = [this] {
        // Looked up afresh on each call, from whichever tab Bob has selected at that moment. If
        // that tab holds no navigation controller, or its top is not the conversation screen, the
        // result is null and the calling step fails with its own message.
        auto chats = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            bob_->tabBar->selectedViewController());
        return chats ? topOf<MyConversationChatViewController>(chats) : nullptr;
    };
    const auto confirmPicker = [this] {
        std::string problem;
        // The button is pressed on Ana's main queue explicitly, because the document step calls
        // this while it is running on Bob's phone. The clock is advanced outside that block, so
        // the sending and the delivery to Bob can take place before the caller looks at any row.
        ana_->phone->runAsMain([&] {
            auto picker = topOf<MyMediaPickerViewController>(ana_->stack);
            if (!picker) {
                problem = "no media picker";
                return;
            }
            picker->confirmButton()->sendActions(platform::ui::ControlEvent::TouchUpInside);
        });
        world_.advance(kSettleMs);
        return problem;
    };
    return {
        {"media-picker-filled", "Ana attaches a picture: the library opened at once, a 3000 x 2000 picture cropped, "
                                "the preview row with its byte count and the caption \"Porto\".",
         [this] {
             openConversation(*ana_, "walk-chat");
             ana_->screen->openAttachOption();
             // The sheet is looked up after draining the queued work alone; the 500 ms wait comes
             // only after the tap, when the library has to open.
             world_.drain();
             auto sheet = mediaWalkPresented<platform::ui::AlertController>(ana_->stack);
             if (!sheet) return std::string("no attach sheet");
             sheet->tapAction(1);
             world_.advance(kSettleMs);
             auto library = mediaWalkPresented<platform::ui::ImagePickerController>(ana_->stack);
             if (!library) return std::string("the library did not open");
             // The pick is built by hand, with only the media type and the original picture filled
             // in, and handed to the library as if the user had chosen it. From there the app's
             // own path runs: crop, then the media picker pushed on the stack.
             platform::ui::PickedMedia picked;
             picked.mediaType = platform::ui::PickedMedia::kImageType;
             picked.originalImage = harbourPicture();
             library->userPicks(picked);
             world_.advance(kSettleMs);
             auto crop = mediaWalkPresented<platform::ui::CropViewController>(ana_->stack);
             // Two failures share one message: no crop screen, or a crop screen that refuses to
             // crop. The null test comes first, so userCrops() is called only on a real screen.
             if (!crop || !crop->userCrops()) return std::string("no crop");
             world_.advance(kSettleMs);
             auto picker = topOf<MyMediaPickerViewController>(ana_->stack);
             if (!picker) return std::string("no media picker");
             picker->tableView()->layoutIfNeeded();
             // Section 1, row 0 is the caption row, and selecting it pushes the text editor. The
             // picker stays referenced in this step because the editor now covers it and topOf
             // would no longer find it.
             picker->didSelectRow(*picker->tableView(), {1, 0});
             world_.advance(kSettleMs);
             auto editor = topOf<TextEditorViewController>(ana_->stack);
             if (!editor) return std::string("no caption editor");
             auto input = editor->inputField();
             noteEntered("Porto");
             // The range runs from 0 to the current length, so any caption already there is
             // replaced and not added to. The field can refuse the edit, and then the step stops
             // before saving.
             if (!input->replace({0, input->length()}, u"Porto")) return std::string("the caption was refused");
             editor->savePressed();
             world_.advance(kSettleMs);
             // The caption is optional, so it is compared with an optional: a caption that was
             // never set fails the check, just as a different text does.
             return walkCheck(picker->selection().media().caption == std::optional<std::string>("Porto"),
                              "the caption is not Porto");
         },
         true, false, ana},
        {"media-sent-ana", "Sent: Ana's own row with the picture and its caption, no size badge.",
         [this, confirmPicker] {
             std::string problem = confirmPicker();
             auto cell = newestMediaCell(ana_->screen);
             // The helper's problem is put in front of the check's, so a missing picker is still
             // reported when an older row happens to pass. The step succeeds only if both parts
             // are empty.
             return problem + walkCheck(cell && cell->getMessage().media.caption == "Porto" &&
                                        cell->downloadInfo()->hidden(),
                                        "ana's row is not the sent picture without a badge");
         },
         true, false, ana},
        {"media-sent-bob", "Bob's phone: the picture at 200 x 133.5 with its caption and the size badge.",
         [bobScreen] {
             // Nothing is done on Bob's phone here: the message arrived during the time
             // confirmPicker advanced in the step before. Run alone, this step would find an older
             // row or none. The badge must show, the reverse of Ana's row, since Bob has not
             // opened the file.
             auto cell = newestMediaCell(bobScreen());
             return walkCheck(cell && cell->getMessage().media.caption == "Porto" && !cell->downloadInfo()->hidden(),
                              "bob's row is not the picture with its badge");
         },
         true, false, bob},
        {"media-document-picker", "A document attached: the document picker opened at once, \"referto_cardiologia.pdf\" picked "
                                  "(three pages), its first page as the preview and its name as the caption.",
         [this] {
             ana_->screen->openAttachOption();
             world_.drain();
             auto sheet = mediaWalkPresented<platform::ui::AlertController>(ana_->stack);
             if (!sheet) return std::string("no attach sheet");
             // The document entry is taken as the last action, so entries added before it do not
             // disturb this step, while one added after it would.
             sheet->tapAction(sheet->actions().size() - 1);
             world_.advance(kSettleMs);
             auto documents = mediaWalkPresented<platform::ui::DocumentPickerViewController>(ana_->stack);
             if (!documents) return std::string("the document picker did not open");
             const auto report =
                 platform::Device::current().temporaryFolder() / "walk-report" / walkFileName("referto cardiologia", ".pdf");
             std::error_code error;
             std::filesystem::create_directories(report.parent_path(), error);
             // The error_code overloads report a failure as a value instead of throwing. The copy
             // sets the code again, so a folder that could not be made shows up as a failed copy.
             // Overwriting lets the step run again over a file left from an earlier walk.
             std::filesystem::copy_file(platform::MainBundle::current().folder() / "sample_three_pages.pdf", report,
                                        std::filesystem::copy_options::overwrite_existing, error);
             if (error) return report.filename().string() + " not written: " + error.message();
             noteEntered(report.filename().string());
             const auto picked = documents->userPicks(report);
             if (!picked.ok()) return report.filename().string() + " refused: " + picked.error->text();
             world_.advance(kSettleMs);
             auto picker = topOf<MyMediaPickerViewController>(ana_->stack);
             // The expected caption is read from the file's path and not written out, so the check
             // holds for whatever name walkFileName gives.
             return walkCheck(picker && picker->selection().media().caption == std::optional<std::string>(report.filename().string()),
                              "the caption is not " + report.filename().string());
         },
         true, false, ana},
        {"media-document-bob", "Sent; Bob's phone: the document row with the first page at 66.67 x 100, the "
                               "caption \"referto_cardiologia.pdf\" and the size badge.",
         [bobScreen, confirmPicker] {
             std::string problem = confirmPicker();
             auto cell = newestMediaCell(bobScreen());
             // The kind is tested as well as the size, so a picture row of the same shape does not
             // pass. The page is expected 100 high and two thirds as wide, 200 / 3 = 66.667. The
             // tolerance of 0.01 absorbs rounding: 66.67 is 0.003 off and passes, while 66.6 is
             // 0.067 off and fails.
             const bool shaped = cell && cell->kind() == MyMessageMediaCell::Kind::Document &&
                                 std::abs(cell->thumbnail()->frame().width() - 200.0 / 3) < 0.01 &&
                                 std::abs(cell->thumbnail()->frame().height() - 100) < 0.01;
             return problem + walkCheck(shaped, "bob's row is not the document at 66.67 x 100");
         },
         true, false, bob},
        {"media-list", "Ana's media list of the conversation, newest first: the document with its size and "
                       "download mark, her picture, Bob's opened picture.",
         [this] {
             auto list = ViewController::create<MyChatMediaViewController>("walk-chat");
             list->setHidesBottomBarWhenPushed(true);
             ana_->stack->push(list, true);
             world_.advance(kSettleMs);
             // Three is the sum of the earlier steps: Bob's picture, then the picture and the
             // document Ana sent. A step that sends more media to walk-chat must raise this
             // number.
             return walkCheck(list->tableView()->numberOfRows(0) == 3, "the list does not hold the three media");
         },
         true, false, ana},
    };
}

}  // namespace tandivo::app
