/*
 * Plays a member's taps on the post editor and answers, step by step, an empty string or what went
 * wrong. startMember registers the member and makes the news page the root of a navigation
 * controller; openEditor pushes an editor over it, and tapField, choose, write and addPicture act
 * on the screen they expect on top, refusing when another one is there. The steps share screens_
 * and the post being edited, so they need their order: one begins where the previous one left the
 * stack.
 */
#include "app/walk/post_editor_walk.h"

#include "app/video_session_constants.h"
#include "app/walk/walk_data.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyMediaPickerViewController.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/MySystem.h"
#include "shell/TextEditorViewController.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::app {

using platform::ui::ViewController;
using Field = MyPostModifierViewController::Field;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-editor-pw";
// Long enough for pushes, pops and the overlay's fade.
constexpr int64_t kSettleMs = 500;

}  // namespace

struct PostEditorWalk::Screens {
    std::shared_ptr<platform::ui::NavigationController> stack;
    std::shared_ptr<MyNewsViewController> feed;
    // Null until openEditor runs. This reference keeps the last editor alive after the stack has
    // popped it, so tapField compares it with the top screen before using it.
    std::shared_ptr<MyPostModifierViewController> editor;
};

PostEditorWalk::~PostEditorWalk() {
    // The screens belong to the phone: they go on its main queue, before it does.
    phone_->runAsMain([&] {
        screens_->editor.reset();
        screens_->feed.reset();
        screens_->stack.reset();
    });
    // Runs the work the releases left queued while the phone still exists: phone_ is a member,
    // destroyed after this body.
    world_.drain();
}

// The phone is made here, ahead of the registration, because steps() copies its pointer into the
// steps before the first of them runs.
PostEditorWalk::PostEditorWalk(platform::World& world)
    : world_(world), phone_(world.makeDevice("edie")), screens_(std::make_unique<Screens>()) {}

// Registration and log-in answer through callbacks that write the local problem by reference. The
// drain after each call lets its callback run before problem is read and while it still exists.
std::string PostEditorWalk::startMember() {
    // Each post's discussion asks the video session service for its session.
    platform::systemLog("walk: " + publishVideoSessionConstants(world_));
    std::string problem;
    MyTandivo::configure();
    // The phone's first launch decides its root mode before anything is stored: the tab bar's.
    MySystem::withLateralMenu();
    MyTandivo::loginManager().registerNewUser(walkFirstName("Edie"), walkLastName("Editor"), "edie@example.org", kPassword, "Torino",
                                              "Ospedale Molinette", "GENERIC_ID", [&](const auto&, const auto& error) {
                                                  if (error) problem = "registration of edie: " + error->text();
                                              });
    world_.drain();
    // The log-in start below needs a registered member, so a failed registration ends here. An
    // error of the log-in start is answered at the end, after the news page is shown.
    if (!problem.empty()) return problem;
    MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto& error) {
        if (error) problem = "log-in start of edie: " + error->text();
    });
    world_.drain();
    // The news page, whose add button opens the editor, as the member's own does.
    screens_->feed = ViewController::create<MyNewsViewController>();
    // The feed must be the stack's root: openEditor pops back to it to reach the add button, and
    // the published step takes a return to the root as proof that the editor closed.
    screens_->stack = ViewController::create<platform::ui::NavigationController>(screens_->feed);
    platform::ui::Application::current().mainWindow()->setRootViewController(screens_->stack);
    world_.drain();
    return problem;
}

// Popping first clears what an earlier step left above the news page. The new editor is read from
// the top of the stack right after the tap; if something else is there the cast gives null, and
// the next tapField reports it.
void PostEditorWalk::openEditor() {
    screens_->stack->popToRoot(false);
    screens_->feed->onClick_AddNews();
    screens_->editor = std::dynamic_pointer_cast<MyPostModifierViewController>(screens_->stack->topViewController());
    world_.advance(kSettleMs);
}

std::string PostEditorWalk::tapField(int field, int row) {
    const auto& editor = screens_->editor;
    if (!editor || screens_->stack->topViewController() != editor || !editor->tableView()) return "no editor on top";
    // The section is asked of the editor at the time of the tap because it depends on the post's
    // type: the event layout puts the date third, which moves the sections after it down by one.
    editor->didSelectRow(*editor->tableView(), {editor->getSection(field), row});
    world_.advance(kSettleMs);
    return "";
}

// Rows count from zero, so choose(9) ticks the tenth date. Saving is what brings the editor back
// on top, as the next tapField requires.
std::string PostEditorWalk::choose(int row) {
    auto picker = std::dynamic_pointer_cast<MyPickerStringMultiValueKeyViewController>(screens_->stack->topViewController());
    if (!picker) return "no picker on top";
    picker->didSelectRow(*picker->tableView(), {0, row});
    picker->savePressed();
    world_.advance(kSettleMs);
    return "";
}

std::string PostEditorWalk::write(const std::string& text) {
    auto editor = std::dynamic_pointer_cast<TextEditorViewController>(screens_->stack->topViewController());
    if (!editor) return "no text editor on top";
    // Noted before it is typed, so that the text counts among those the walk's screens may show
    // when the next picture is checked.
    noteEntered(text);
    editor->inputField()->setText(text);
    editor->savePressed();
    world_.advance(kSettleMs);
    return "";
}

// Goes from the editor to the media picker, the photo library, the crop screen, the picker again
// and the caption's text editor, then saves back to the editor. The World advances after each move
// because the next screen is looked up on the stack, either on top or presented over it. A refusal
// midway leaves the screens where they are.
std::string PostEditorWalk::addPicture(const std::string& caption, int width, int height, platform::media::Rgba colour) {
    if (std::string problem = tapField(Field::Medias); !problem.empty()) return problem;
    auto picker = std::dynamic_pointer_cast<MyMediaPickerViewController>(screens_->stack->topViewController());
    if (!picker) return "no media picker on top";
    picker->openImagePicker(false);
    world_.advance(kSettleMs);
    auto library = std::dynamic_pointer_cast<platform::ui::ImagePickerController>(screens_->stack->presentedViewController());
    if (!library) return "no photo library";
    platform::ui::PickedMedia picked;
    picked.originalImage = platform::media::Image(width, height, colour);
    library->userPicks(picked);
    world_.advance(kSettleMs);
    auto crop = std::dynamic_pointer_cast<platform::ui::CropViewController>(screens_->stack->presentedViewController());
    // One message covers both a crop screen that did not come up and a crop that was refused.
    if (!crop || !crop->userCrops()) return "no crop screen";
    world_.advance(kSettleMs);
    // This row of the picker opens the caption's text editor, which write expects on top.
    picker->didSelectRow(*picker->tableView(), {1, 0});
    world_.advance(kSettleMs);
    if (std::string problem = write(caption); !problem.empty()) return problem;
    picker->onClick_Save();
    world_.advance(kSettleMs);
    return "";
}

std::vector<ScreensWalkStep> PostEditorWalk::steps() {
    platform::Device* edie = phone_.get();
    // Read when a step runs, not when the list is built: the editor is still null then, and
    // openEditor replaces it later.
    const auto editor = [this] { return screens_->editor; };
    return {
        {"post-editor-empty", "Edie, a member of her own on her phone, starts a new post: the editor's five "
                              "sections, the normal type, a placeholder in every other row.",
         [this] {
             if (std::string problem = startMember(); !problem.empty()) return problem;
             openEditor();
             return std::string();
         },
         true, false, edie},
        {"post-editor-event", "The event type picked and the tenth date chosen: six sections, the date third with "
                              "its footer, the title's header now the event's name.",
         [this, editor] {
             if (std::string problem = tapField(Field::PostType); !problem.empty()) return problem;
             if (std::string problem = choose(1); !problem.empty()) return problem;
             // Tapped after the type is picked, since the normal layout of five sections has no
             // date; the sixth section is the one checked below.
             if (std::string problem = tapField(Field::EventDate); !problem.empty()) return problem;
             if (std::string problem = choose(9); !problem.empty()) return problem;
             return walkCheck(editor()->getTotalSection() == 6 && editor()->postToUpload().main.event_date > 0,
                              "not the event layout with its date");
         },
         true, false, edie},
        {"post-editor-three-attachments", "Back to a normal post in the members' section, with a title, a message "
                                          "and three captioned pictures, each still to upload.",
         [this, editor] {
             if (std::string problem = tapField(Field::PostType); !problem.empty()) return problem;
             // Row 0 is the normal type, row 1 the event picked in the step before.
             if (std::string problem = choose(0); !problem.empty()) return problem;
             if (std::string problem = tapField(Field::Section); !problem.empty()) return problem;
             if (std::string problem = choose(0); !problem.empty()) return problem;
             if (std::string problem = tapField(Field::Title); !problem.empty()) return problem;
             if (std::string problem = write("Giro visite spostato"); !problem.empty()) return problem;
             if (std::string problem = tapField(Field::Message); !problem.empty()) return problem;
             if (std::string problem = write("Da lunedì il giro visite inizia alle otto."); !problem.empty()) return problem;
             const std::pair<const char*, platform::media::Rgba> pictures[] = {
                 {"Reparto A", {0xC0, 0x40, 0x40, 0xFF}}, {"Reparto B", {0x40, 0xA0, 0x60, 0xFF}}, {"Reparto C", {0x40, 0x60, 0xC0, 0xFF}}};
             // The editor is on top again after each picture, so the next one can start from its
             // attachments row.
             for (const auto& [caption, colour] : pictures) {
                 if (std::string problem = addPicture(caption, 320, 240, colour); !problem.empty()) return problem;
             }
             return walkCheck(editor()->medias().size() == 3, "not three attachments");
         },
         true, false, edie},
        {"post-editor-uploading", "Save tapped: the overlay over the whole editor uploads the first attachment.",
         [editor] {
             // No time passes between the tap and the check, so the overlay still counts the first
             // attachment. The step also asks not to be settled: a drain before the picture would
             // let the uploads run on and the overlay go.
             editor()->onClick_Save();
             const auto hud = editor()->progressOverlay().hud();
             return walkCheck(hud && hud->text() == "Caricamento dell'allegato 1…", "the overlay does not count the first");
         },
         false, false, edie},
        {"post-editor-published", "Uploaded and published: the success alert over the news page, the editor "
                                  "popped.",
         [this] {
             // The walk drained the World after the previous picture, which let the uploads and
             // the publication run; this gives the pop and the alert their time.
             world_.advance(kSettleMs);
             return walkCheck(screens_->stack->topViewController() == screens_->stack->viewControllers().front(),
                              "the editor did not pop");
         },
         true, false, edie},
        {"post-editor-confirm-close", "A new editor with a message typed, then back: the question before the "
                                      "unsaved change is dropped.",
         [this, editor] {
             auto& alerts = platform::ui::Application::current().alerts();
             // The success alert of the step before is still up and would cover the new editor.
             if (auto shown = alerts.current()) shown->tapAction(0);
             openEditor();
             if (std::string problem = tapField(Field::Message); !problem.empty()) return problem;
             if (std::string problem = write("Un pensiero non salvato"); !problem.empty()) return problem;
             editor()->onClick_Back();
             world_.advance(kSettleMs);
             return walkCheck(std::dynamic_pointer_cast<platform::ui::AlertController>(
                              screens_->stack->presentedViewController()) != nullptr,
                              "no question");
         },
         true, false, edie},
    };
}

}  // namespace tandivo::app
