/*
 * Plays a fixed tour of the application on a temporary simulated world and writes a picture per
 * step, with an index of descriptions and problems. runScreensWalk makes the scratch folder, the
 * world and the phone, has Walk::start register and log in the demo member, then runs the steps in
 * order and draws the screen after each. Walk keeps the controllers that steps hand on to one
 * another, so a step relies on the screen its predecessors left. An empty string means success;
 * other text is the problem to report. Screen work goes through runAsMain, and World::drain lets
 * what it set going finish.
 */
#include "app/screens_walk.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/media/image.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/utf16.h"
#include "platform/ui/window.h"
#include "core/MyTD_Environment.h"
#include "platform/cloud/database/server.h"
#include "platform/ui/text_field.h"
#include "shell/MyLoadingViewController.h"
#include "shell/MyLoginViewController.h"
#include "shell/MyPrivacyPolicyViewController.h"
#include "shell/MyProfileViewController.h"
#include "shell/MyRegistrationViewController.h"
#include "shell/MyWebViewViewController.h"
#include "shell/TextEditorViewController.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::app {
namespace {

using namespace platform::ui;
using Section = MyProfileViewController::Section;

constexpr const char* kDemoEmail = "demo.member@example.org";
// Only ever used on the walk's own throw-away World; short enough for the log-in form.
constexpr const char* kDemoPassword = "walk-demo-pw";

// A folder made for the walk and removed after it.
class WalkFolder {
public:
    WalkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tandivo-screens-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's of pattern itself. On failure path_ stays
        // empty, which is how runScreensWalk learns of it.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~WalkFolder() {
        std::error_code ignored;
        // The error_code overload reports a failed removal through ignored instead of throwing out
        // of a destructor. The test for an empty path skips a folder that was never made.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder on its own destruction while the other object still used it.
    WalkFolder(const WalkFolder&) = delete;
    WalkFolder& operator=(const WalkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Turns a condition into a step's result: "" when it holds, else the problem to report.
std::string check(bool holds, const std::string& problem) { return holds ? "" : problem; }

// The screens the steps share, and what they do as a person would.
class Walk {
public:
    // Keeps references only, so the world and the device must outlive the walk.
    Walk(platform::World& world, platform::Device& device) : world_(world), device_(device) {}

    // Brings the world to the state the first step expects. The database is prepared first, and a
    // failure there returns before the application is configured. Registration, log-in and profile
    // start then follow one another, each drained before the next because it builds on what the
    // last one stored. They do not stop at a failure, so the text returned is that of the last one
    // to fail.
    std::string start() {
        if (auto error = MyTD_CloudRules::loadDatabaseRules(world_)) return "rules: " + error->text();
        if (auto error = world_.shared<platform::cloud::DatabaseServer>().setValue(
                std::string(kEnvironmentRootName) + "/public/APP_MIN_VERSION_ALLOWED", 105)) {
            return "minimum version: " + error->text();
        }
        std::string problem;
        device_.runAsMain([&] {
            MyTandivo::configure();
            MyTandivo::loginManager().registerNewUser("Demo", "Member", kDemoEmail, kDemoPassword, "Turin",
                                                      "Molinette Hospital", "GENERIC_ID",
                                                      [&](const auto&, const auto& error) {
                                                          if (error) problem = "registration: " + error->text();
                                                      });
        });
        // The callback writes to the local problem by reference, so its work has to finish before
        // start returns, and the account must exist before the log-in below.
        world_.drain();
        device_.runAsMain([&] {
            MyTandivo::loginManager().login(kDemoEmail, kDemoPassword, [&](const auto& error) {
                if (error) problem = "log-in: " + error->text();
            });
        });
        world_.drain();
        device_.runAsMain([&] {
            MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto& error) {
                if (error) problem = "log-in start: " + error->text();
            });
        });
        world_.drain();
        device_.runAsMain([&] {
            home_ = ViewController::create<ViewController>();
            home_->setTitle("Tandivo");
            auto label = std::make_shared<Label>("The screens of the walk open from here.");
            label->setFrame({16, 120, 343, 60});
            label->setNumberOfLines(0);
            home_->view()->addSubview(label);
            // The root of the whole tour: later steps push screens on this controller or present
            // them over it, and presented() and editor() look them up through it.
            navigation_ = ViewController::create<NavigationController>(home_);
            Application::current().mainWindow()->setRootViewController(navigation_);
        });
        world_.drain();
        return problem;
    }

    // The steps in the order they must run. Their actions capture this, so the Walk must outlive
    // the returned list. "profile" sets profile_ and "login" sets login_, which later steps use
    // without a null test; moving a step ahead of the one that makes its screen would dereference
    // null.
    std::vector<ScreensWalkStep> steps() {
        return {
            {"home", "A plain navigation stack with an empty home screen, the demo member logged in.",
             [] { return std::string(); }},
            {"profile", "The profile of the demo member as stored: picture placeholder, names, affiliation, "
                        "specialization, city, e-mail and log-out.",
             [this] {
                 profile_ = ViewController::create<MyProfileViewController>();
                 navigation_->push(profile_, true);
                 return std::string();
             }},
            {"city-editor", "The city row tapped: the one-line editor with the stored city and the keyboard up.",
             [this] { return tapRow(Section::City); }},
            {"city-typed", "\"Milan\" typed over the city.", [this] { return retype("Milan"); }},
            {"profile-city-changed", "Saved in the editor: the profile shows Milan, not saved yet.",
             [this] { return saveEditor(); }},
            {"confirm-close", "Back with an unsaved edit: the confirmation dialog.",
             [this] {
                 // The city typed two steps earlier has been handed to the profile but not stored,
                 // which is what makes the profile ask before closing.
                 profile_->onClick_LeftButton();
                 return std::string();
             }},
            {"profile-kept", "The dialog's cancel: still on the profile, the edit kept.",
             [this] { return tapPresentedAction(0); }},
            {"affiliation-editor", "The affiliation row: the multi-line editor with the keyboard up.",
             [this] { return tapRow(Section::Affiliation); }},
            {"profile-back-from-editor", "Back from the editor: nothing handed back, the affiliation unchanged.",
             [this] {
                 // Pops without savePressed, the call by which saveEditor hands a text back.
                 navigation_->pop(true);
                 return std::string();
             }},
            {"specialization-picker", "The specialization row: the single-choice picker, the stored one ticked.",
             [this] { return tapRow(Section::Specialization); }},
            {"profile-back-from-picker", "Back from the picker: the profile as it was.",
             [this] {
                 navigation_->pop(true);
                 return std::string();
             }},
            {"photo-picker", "The picture row: the photo library picker.", [this] { return tapRow(Section::Picture); }},
            {"crop", "A portrait camera shot picked: the crop screen with its circular square guide.",
             [this] { return pickCameraShot(); }},
            {"profile-new-picture", "Cropped: the new picture shows at once as a circle, not saved yet.",
             [this] {
                 auto crop = std::dynamic_pointer_cast<CropViewController>(presented());
                 // The cast gives null when something other than the crop screen is presented, so
                 // a picker that failed to lead here is reported instead of dereferenced.
                 if (!crop) return std::string("no crop screen");
                 return check(crop->userCrops(), "the crop screen refused the guide");
             }},
            {"saving", "Save tapped: the progress overlay while the picture uploads.",
             [this] {
                 // The false after this action holds back the drain until the picture is taken.
                 // Drained first, the save could run to its end and the overlay would be gone from
                 // the picture.
                 profile_->onClick_RightButton();
                 return check(profile_->progressOverlay().hud() != nullptr, "no overlay");
             },
             false},
            {"saved", "The save done: the one-button alert over the saved profile.",
             [this] {
                 // The save finished in the drain that followed the last picture, so its alert is
                 // up by now. Comparing with the localized string keeps the check independent of
                 // the language in use.
                 auto alert = Application::current().alerts().current();
                 return check(alert && alert->message() == platform::localizedString("strlocSaveDone"),
                              "no success alert");
             }},
            {"profile-after", "The alert closed: the stored profile with Milan and the new picture.",
             [this] {
                 auto alert = Application::current().alerts().current();
                 if (alert) alert->tapAction(0);
                 // Asks the profile itself whether edits remain, so a save that showed its alert
                 // but left the city or picture pending still fails the step.
                 return check(!profile_->isSomethingToSave(), "something still unsaved after the save");
             }},
            {"privacy", "The privacy-policy page.",
             [this] {
                 navigation_->push(ViewController::create<MyPrivacyPolicyViewController>(), true);
                 return std::string();
             }},
            {"web-page", "The in-app web page of an https address, drawn as a panel with its address.",
             [this] {
                 // Takes the privacy page off without animation, so the web page goes straight
                 // onto the profile and the stack stays home, profile, page.
                 navigation_->pop(false);
                 navigation_->push(ViewController::create<MyWebViewViewController>("https://example.org/tandivo",
                                                                                  "Tandivo"),
                                   true);
                 return std::string();
             }},
            {"logged-out", "Log-out from the profile: the profile popped first, no dialog, the member logged out.",
             [this] {
                 navigation_->pop(false);
                 // Lets the pop of the web page finish before the row is tapped on the profile
                 // beneath it.
                 world_.drain();
                 // Called directly because log-out is row 1 of its section, while tapRow selects
                 // row 0.
                 profile_->didSelectRow(*profile_->tableView(), {Section::Info, 1});
                 return std::string();
             }},
            {"login", "The log-in stack over the home screen: the demo member's e-mail refilled, the password "
                      "field empty (no password is kept on the phone).",
             [this] {
                 login_ = ViewController::create<MyLoginViewController>();
                 auto stack = ViewController::create<NavigationController>(login_);
                 stack->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
                 // Presented, not pushed: the log-in screens get a navigation stack of their own
                 // over navigation_, and the last step tests that it is gone by asking navigation_
                 // what it presents.
                 navigation_->present(stack, true);
                 return std::string();
             }},
            {"registration", "The registration button: the form refilled with the demo member's answers, the "
                             "first specialization chosen, the password empty.",
             [this] {
                 login_->notHaveAccount();
                 return std::string();
             }},
            {"login-back", "\"Already have an account\": back on the log-in screen.",
             [this] {
                 // The form is looked for on the log-in stack, not on navigation_, since
                 // notHaveAccount opened it there.
                 auto form = std::dynamic_pointer_cast<MyRegistrationViewController>(
                     login_->navigationController()->topViewController());
                 if (!form) return std::string("no registration screen");
                 form->alreadyHaveAccount();
                 return std::string();
             }},
            {"login-typed", "The password typed: bullets only.",
             [this] {
                 login_->passwordField()->setText(kDemoPassword);
                 return std::string();
             }},
            {"first-opening", "Log-in tapped: signed in and started, the loading screen covers the log-in stack "
                              "on the member's first opening on this phone.",
             [this] {
                 login_->loginButtonPressed();
                 // Drains inside the action because the check below needs the log-in finished; the
                 // loop's own drain comes only after the action has returned.
                 world_.drain();
                 return check(std::dynamic_pointer_cast<MyLoadingViewController>(
                                  login_->navigationController()->presentedViewController()) != nullptr,
                              "no loading screen");
             }},
            {"home-after-first-opening", "Four quiet seconds later: the loading screen and the log-in stack closed, "
                                         "the home screen uncovered.",
             [this] {
                 world_.advance(4000);
                 // The log-in stack was presented from navigation_ and the loading screen from
                 // that stack, so null here means that both are down.
                 return check(navigation_->presentedViewController() == nullptr, "the log-in stack is still up");
             }},
        };
    }

private:
    // Finds what navigation_ itself presents, such as the dialog, the picker or the crop screen.
    // What the log-in stack presents has to be asked of that stack.
    std::shared_ptr<ViewController> presented() { return navigation_->presentedViewController(); }

    // Selects the first row of a section by calling the profile's own handler, so no touch is
    // simulated. The table is laid out first so that it is up to date when the row is selected.
    // Needs profile_, set by the "profile" step.
    std::string tapRow(int section) {
        profile_->tableView()->layoutIfNeeded();
        profile_->didSelectRow(*profile_->tableView(), {section, 0});
        return std::string();
    }

    // Null when the top screen is of another kind; retype and saveEditor turn that into a problem
    // text.
    std::shared_ptr<TextEditorViewController> editor() {
        return std::dynamic_pointer_cast<TextEditorViewController>(navigation_->topViewController());
    }

    // Selects the editor's whole text and types over it, as the keyboard does.
    std::string retype(const std::string& text) {
        auto shown = editor();
        if (!shown) return "no editor on top";
        auto input = shown->inputField();
        input->setSelectedRange({0, input->length()});
        // Replaces the range from 0 to the full length: over the stored "Turin" that is {0, 5},
        // leaving "Milan" alone. A refusal by the input becomes the step's problem.
        return check(input->replace({0, input->length()}, platform::ui::utf16::fromUtf8(text)), "the edit was refused");
    }

    std::string saveEditor() {
        auto shown = editor();
        if (!shown) return "no editor on top";
        shown->savePressed();
        return std::string();
    }

    // Taps a button of the presented dialog by its place, counted from 0; "profile-kept" uses 0
    // for cancel.
    std::string tapPresentedAction(size_t index) {
        auto alert = std::dynamic_pointer_cast<AlertController>(presented());
        if (!alert) return "no dialog";
        alert->tapAction(index);
        return std::string();
    }

    std::string pickCameraShot() {
        auto picker = std::dynamic_pointer_cast<ImagePickerController>(presented());
        if (!picker) return "no picker";
        // A portrait camera shot: a 4000 × 3000 bitmap shown turned a quarter clockwise.
        platform::media::Image shot(4000, 3000, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF});
        // Paints a pale block in stored coordinates, 1600 wide and 1000 high, in the middle of the
        // bitmap: x 1200 to 2799 of 4000, y 1000 to 1999 of 3000. Shown turned, the picture is
        // 3000 × 4000 and the block 1000 wide and 1600 high, still in the middle, so a turn that
        // was lost shows in the pictures.
        for (int y = 1000; y < 2000; ++y) {
            for (int x = 1200; x < 2800; ++x) shot.setPixel(x, y, platform::media::Rgba{0xF9, 0xFA, 0xFB, 0xFF});
        }
        // Marks how the picture is to be shown; the loops above count on the pixels still lying as
        // stored.
        shot.setOrientation(platform::media::Orientation::Right);
        PickedMedia picked;
        picked.originalImage = shot;
        picker->userPicks(picked);
        return std::string();
    }

    platform::World& world_;
    platform::Device& device_;
    // Null until start or the step that opens the screen sets them. Being shared, they keep a
    // screen alive after it is popped, so later steps can still call it.
    std::shared_ptr<ViewController> home_;
    std::shared_ptr<NavigationController> navigation_;
    std::shared_ptr<MyProfileViewController> profile_;
    std::shared_ptr<MyLoginViewController> login_;
};

// Pads the number to two digits so that the files sort in the order of the steps: 3 and
// "city-editor" give "03-city-editor.png", 13 and "crop" give "13-crop.png". The size test also
// keeps the unsigned 2 - size from wrapping at three digits.
std::string numbered(size_t number, const std::string& name) {
    std::string prefix = std::to_string(number);
    if (prefix.size() < 2) prefix.insert(0, 2 - prefix.size(), '0');
    return prefix + "-" + name + ".png";
}

}  // namespace

// Returns 0 when all steps passed, and 1 when the setup failed or a step had a problem, so it can
// serve as an exit status.
int runScreensWalk(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Tests error and not the return value, which is false also for a folder that already exists.
    if (error) {
        std::printf("tandivo --screens: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // Declared outside the block that holds the world, so the folder is removed only after the
    // world using it is gone, on the early returns too.
    WalkFolder scratch;
    if (scratch.path().empty()) {
        std::printf("tandivo --screens: cannot make a temporary folder\n");
        return 1;
    }
    platform::WorldOptions options;
    options.dataFolder = scratch.path() / "world";
    options.mode = platform::WorldOptions::Mode::Deterministic;
    // The tests play the walk under their scheduling seeds too.
    if (const char* seed = std::getenv("TANDIVO_SEED"); seed && *seed) options.seed = std::strtoull(seed, nullptr, 10);
    int failures = 0;
    {
        // Destruction runs backwards from here: the walk and its screens go first, then the scope,
        // the device and the world they refer to.
        auto world = platform::World::create(options);
        auto device = world->makeDevice("phone");
        platform::DeviceScope scope(*device);
        Walk walk(*world, *device);
        if (const std::string problem = walk.start(); !problem.empty()) {
            std::printf("tandivo --screens: the demo member could not start: %s\n", problem.c_str());
            return 1;
        }
        // Truncated, so a second walk into the same folder starts a new index instead of adding to
        // the old one.
        std::ofstream index(folder / "index.md", std::ios::trunc);
        index << "# The screens walk\n\nOne picture per step, on a fresh World with a demo member.\n\n";
        const auto steps = walk.steps();
        for (size_t i = 0; i < steps.size(); ++i) {
            const ScreensWalkStep& step = steps[i];
            std::string problem;
            device->runAsMain([&] { problem = step.action(); });
            // A settled step is drawn once its work is done, an unsettled one in the middle of it.
            if (step.settle) world->drain();
            const std::string file = numbered(i + 1, step.name);
            device->runAsMain([&] {
                // Lays out what the action changed before the screen is drawn, so the picture does
                // not show old frames.
                Application::current().layoutNow();
                if (auto written = Snapshot::writePng(Snapshot::renderScreen(Application::current()), folder / file)) {
                    // A picture that cannot be written fails the step as well, joined to what the
                    // action reported: "no overlay" becomes "no overlay; " and the error's text.
                    problem += (problem.empty() ? "" : "; ") + written->text();
                }
            });
            index << "- `" << file << "`: " << step.description << (problem.empty() ? "" : " **Problem: " + problem + "**")
                  << "\n";
            std::printf("tandivo --screens: %s %s%s\n", file.c_str(), problem.empty() ? "ok" : "FAILED: ",
                        problem.c_str());
            // Counts steps, not problems: one with both a failed action and an unwritten picture
            // adds 1. The walk goes on after a failure, so later steps still get their pictures
            // and their lines in the index.
            failures += problem.empty() ? 0 : 1;
            // Finishes the work held back for the picture, so the next step begins on a settled
            // screen as the others do.
            if (!step.settle) world->drain();
        }
        world->drain();
    }
    std::printf("tandivo --screens: %d failed, pictures and index.md in %s\n", failures, folder.c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace tandivo::app
