/*
 * Plays one continuous story of a member through the application's shell: first launch, log-in,
 * news, discussions, profile editing, viewers, log-out, user search and, after a relaunch, the
 * side menu. start() registers the members on devices of their own, then opens the walk's phone;
 * steps() returns actions that drive the screens through their own handlers and check the outcome.
 * The actions share screen pointers that earlier steps fill in, so they work only in the listed
 * order and while the area is alive. closePhone() lets go of screens on the phone's main queue
 * before the device ends.
 */
#include "app/walk/shell_walk.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "alt_conversation/MyConversationViewController.h"
#include "alt_conversation/TGChatInputTextPanel.h"
#include "app/walk/alt_conversation_walk.h"
#include "app/walk/bubble_gallery.h"
#include "app/walk/news_walk_posts.h"
#include "app/walk/walk_badges.h"
#include "app/walk/walk_data.h"
#include "app/walk/walk_member.h"
#include "app/walk/walk_web_page.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyContactSearchViewController.h"
#include "messaging_ui/MyContactsViewController.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "messaging_ui/MyTD_Image.h"
#include "messaging_ui/MyTD_Pdf.h"
#include "messaging_ui/MyTD_Video.h"
#include "messaging_ui/MyVideoViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"
#include "platform/ui/text_size_setting.h"
#include "platform/ui/utf16.h"
#include "platform/ui/window.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewFooterTableViewCell.h"
#include "posts_ui/MyPostSectionViewController.h"
#include "posts_ui/MySectionTableViewCell.h"
#include "posts_ui/MySectionsViewController.h"
#include "shell/MyAppDelegate.h"
#include "shell/MyAppTabBarController.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MyLoadingViewController.h"
#include "shell/MyLoginViewController.h"
#include "shell/MyPrivacyPolicyViewController.h"
#include "shell/MyProfileViewController.h"
#include "shell/MyRegistrationViewController.h"
#include "shell/MySettingsViewController.h"
#include "shell/MyWebViewViewController.h"
#include "shell/TextEditorViewController.h"
#include "shell/TopLevelScreens.h"

namespace tandivo::app {
namespace {

using namespace platform::ui;
using Section = MyProfileViewController::Section;

// One address serves three places: the registration in start(), the typing in "login-typed" and
// the check in "logged-out" that the log-in form came back refilled. They must stay equal, or the
// log-in or the later check fails.
constexpr const char* kDemoEmail = "demo.member@example.org";
// Only ever used on the walk's own throw-away World; short enough for the log-in form.
constexpr const char* kDemoPassword = "walk-demo-pw";

// A landscape picture for the viewers: a sky over green, with a sun.
platform::media::Image walkPicture() {
    // The constructor fills the bitmap with sky, so the loop paints just what differs: the ground
    // from row 260 down (140 of the 400 rows) and the sun.
    platform::media::Image picture(600, 400, platform::media::Rgba{0x9C, 0xC9, 0xE8, 0xFF});
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            // Offsets from the sun's centre at (450, 110). A pixel belongs to the disc when dx² +
            // dy² is below 50² = 2500: (480, 140) gives 900 + 900 = 1800 and is sun, (490, 150)
            // gives 1600 + 1600 = 3200 and stays sky. The disc's lowest row is 159, well above the
            // ground at 260, so the order of the two branches does not matter here.
            const int dx = x - 450, dy = y - 110;
            if (y >= 260) picture.setPixel(x, y, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF});
            else if (dx * dx + dy * dy < 50 * 50) picture.setPixel(x, y, platform::media::Rgba{0xF7, 0xD0, 0x4A, 0xFF});
        }
    }
    return picture;
}

// The screens the steps share, and what they do as a person would.
class ShellWalk : public ScreensWalkArea {
public:
    // Only keeps a reference, so the World must outlive the area. No device exists until start()
    // runs.
    explicit ShellWalk(platform::World& world) : world_(world) {}

    // Closing here, before the members are destroyed, lets closePhone() release screens on the
    // phone's main queue while the device still exists. Left to plain member destruction, they
    // would go outside that queue.
    ~ShellWalk() override { closePhone(); }

    // Null before start() and once the phone is closed. A relaunch replaces the Device, so a
    // pointer taken earlier must not be kept across relaunchPhone().
    platform::Device* phone() override { return phone_.get(); }

    // The demo member registered, logged in and started once on a phone of its own (so the cloud holds the
    // profile); then the phone of the walk, on which the steps launch the application.
    std::string start() override {
        // The device is named "setup", not "phone", so the walk's own phone has no trace of this
        // registration and its first launch is really a first one. The cloud, which the devices of
        // the World share, is what carries the profile over.
        std::string problem = registerMember("setup", {"Demo", "Membro", kDemoEmail, "Torino", "Ospedale Molinette"});
        // Other members the users tab's search finds in the cloud.
        for (const Member& other : {Member{"Bruno", "Zanorth", "bruno@example.org", "Milano", "San Raffaele"},
                                    Member{"Carla", "Northam", "carla@example.org", "Torino", "Ospedale Molinette"},
                                    Member{"Dario", "de Luca", "dario@example.org", "Roma", ""}}) {
            // Stops registering at the first problem, so the answer names the member that failed
            // first. Each member gets a device named after the first name, so these names must
            // differ from one another and from "setup" and "phone". Dario's empty affiliation is
            // passed on as it is.
            if (problem.empty()) problem = registerMember(other.first, other);
        }
        // Opened last, because openPhone() makes the phone the current device until it is closed,
        // while registerMember() makes its own device current for the length of a call. It is
        // opened even after a failed registration, so phone() has a device whatever start()
        // answers.
        openPhone();
        return problem;
    }

    // The World stays as it is, and so does what the cloud holds; only the device object is
    // replaced. The pointers cleared by closePhone() are empty afterwards, so the next step has to
    // launch the application and fetch its screens anew.
    void relaunchPhone() override {
        closePhone();
        openPhone();
    }

    // Only builds the list: no action runs here, and the actions capture this, so what they read
    // from the members is what the steps before them left there. Removing or moving a step means
    // checking which pointer it sets: tabBar_ comes from "login-over-tab-bar", navigation_ from
    // "tab-bar-news", profile_ from "profile".
    std::vector<ScreensWalkStep> steps() override {
        std::vector<ScreensWalkStep> steps = {
            {"launch", "A first launch on a fresh phone: the launch screen, up for three seconds of World time.",
             [] {
                 // Asks the application delegate directly, as the system would at launch. No
                 // pointer is stored yet, because the root is taken by the next step, once the
                 // launch screen's time is over.
                 return walkCheck(MyAppDelegate::instance()->applicationDidFinishLaunchingWithOptions(),
                                  "the launch failed");
             }},
            {"login-over-tab-bar", "Three seconds later: the tab bar root (no root mode stored yet), chats selected, "
                                   "covered by the log-in screen with empty fields.",
             [this] {
                 // World time moves only when told to, so the step advances it by the delegate's
                 // own constant; a changed launch delay is then followed without touching the
                 // walk. The root can be fetched only after that.
                 world_.advance(MyAppDelegate::kLaunchScreenMs);
                 tabBar_ = std::dynamic_pointer_cast<MyAppTabBarController>(MyAppDelegate::instance()->mainViewController());
                 // A lambda without a written return type must return one type from every return.
                 // walkCheck() answers std::string, so the early answers in these actions are
                 // wrapped in std::string too; a bare literal would not compile beside it.
                 if (!tabBar_) return std::string("no tab bar root");
                 login_ = coveringLogin();
                 return walkCheck(login_ != nullptr, "no log-in screen over the root");
             }},
            {"login-typed", "The demo member's e-mail and password typed: bullets only.",
             [this] {
                 login_->usernameField()->setText(kDemoEmail);
                 login_->passwordField()->setText(kDemoPassword);
                 return std::string();
             }},
            {"loading", "Log-in tapped: signed in and started, the loading screen covers the log-in stack on the "
                        "member's first opening on this phone.",
             [this] {
                 // The loading screen is looked for on the log-in stack, not through presented():
                 // the root presents the log-in stack, and that stack presents the loading screen,
                 // one level deeper.
                 login_->loginButtonPressed();
                 world_.drain();
                 return walkCheck(std::dynamic_pointer_cast<MyLoadingViewController>(
                                  login_->navigationController()->presentedViewController()) != nullptr,
                                  "no loading screen");
             }},
            {"tab-bar-root", "Four quiet seconds later: the log-in stack closed, the tab bar uncovered on the chats tab.",
             [this] {
                 // The loading screen leaves with World time, so a drain alone is not relied on
                 // here. The check asks the tab bar, since closing the stack it presents takes the
                 // loading screen away with it.
                 world_.advance(4000);
                 return walkCheck(!tabBar_->presentedViewController(), "the log-in stack is still up");
             }},
            {"tab-bar-news", "The news tab chosen: the member marked online; another member's four posts in the two "
                             "news sections, newest first, each new: a title-only note, the post with three "
                             "attachments (its 300-character message cut with \"...\", the first attachment's "
                             "picture row, its thumbnail not fetched), below them the 5 March event (\"05\" over "
                             "\"MAR\") and the welcome post.",
             [this] {
                 tabBar_->userTappedTab(MyAppTabBarController::kTabNews);
                 // From here until the relaunch navigation_ is the news tab's stack. The settings,
                 // profile, web page and conversation steps push onto it, and editor() looks at
                 // its top, so a step that switches tabs must come back to news before using it.
                 navigation_ = tabBar_->screens().newsNavigationController;
                 if (tabBar_->selectedIndex() != MyAppTabBarController::kTabNews) return std::string("news is not selected");
                 // The four are the posts of both news sections together, as the feed merges them.
                 // A post added to the walk's news data changes this number, and may shift the
                 // section indexes that the next two steps use.
                 return walkCheck(tabBar_->screens().newsViewController->toShow().size() == 4,
                                  "the feed does not list 4 posts");
             }},
            {"news-liked", "The like button of the note tapped: \"(1)\" and the filled heart at once.",
             [this] {
                 auto feed = tabBar_->screens().newsViewController;
                 // Each post is a table section, newest first, so {0, 2} is row 2 of the
                 // title-only note, its footer with the like button. The cast gives null when the
                 // row is not there or is another kind of cell, which the next line turns into a
                 // problem.
                 auto footer = std::dynamic_pointer_cast<MyPostPreviewFooterTableViewCell>(
                     feed->tableView()->cellForRow({0, 2}));
                 if (!footer) return std::string("no footer row for the note");
                 footer->onClick_LikeNo();
                 // Read right after the tap, with no drain in between: the count has to move on
                 // the phone itself, without waiting for an answer from the cloud.
                 return walkCheck(footer->likesLabel()->text() == "(1)", "the like count did not move");
             }},
            {"news-post-page", "A row of the slides post tapped: its page, the whole message and the three "
                               "attachments (their files not in storage), \"Segna preferito\" and \"Discussione\".",
             [this] {
                 auto feed = tabBar_->screens().newsViewController;
                 // Section 1 is the second newest post, the one with the attachments. The handler
                 // is called with the table and an index path, the way the table calls it on a
                 // touch.
                 feed->didSelectRow(*feed->tableView(), {1, 1});
                 return walkCheck(std::dynamic_pointer_cast<MyPostDetailsViewController>(navigation_->topViewController()) !=
                                  nullptr,
                                  "no post page");
             }},
            {"news-editor", "Back, then the add button: the post editor of a new post.",
             [this] {
                 // Takes the post page off, so that the editor is pushed right above the feed. The
                 // editor then stays on the news stack through all the discussions steps, which
                 // play on another tab's stack; "settings-page" finds it there and removes it.
                 navigation_->pop(false);
                 tabBar_->screens().newsViewController->onClick_AddNews();
                 return std::string();
             }},
            {"sections-list-mode", "The discussions tab: the my-posts and favourites rows, then the members' two "
                                   "sections by sequence, each as a header with its picture placeholder, its "
                                   "description and its counters.",
             [this] {
                 tabBar_->userTappedTab(MyAppTabBarController::kTabPosts);
                 // Kept for the badge, card and long-title steps, which work on this same page
                 // without opening it again. The null test stands before the size test, so a
                 // missing page is reported instead of read.
                 sections_ = tabBar_->screens().postsViewController;
                 return walkCheck(sections_ && sections_->toShow().size() == 2, "the page does not list 2 sections");
             }},
            {"sections-badges-one", "The my-posts and favourites rows with a badge of 1 each, their names whole "
                                    "before it.",
             [this] { return showEveryBadge(*sections_->tableView(), 1, 2); }},
            {"sections-badges-thousand", "The same rows with a badge of 1000: a pill, each name whole before it.",
             [this] { return showEveryBadge(*sections_->tableView(), 1000, 2); }},
            {"sections-card-mode", "The layout constant set to cards on the World side, then a pull: each section as "
                                   "a card, the clinical cases with white text on a wine-red title band and "
                                   "wine-red text on a pale pink description band.",
             [this] {
                 // The layout is changed from outside the phone. The drain lets the work this sets
                 // off finish before reloadData(), so the page is rebuilt with the new layout and
                 // not the old one.
                 if (auto problem = writeSectionsCardMode(world_); !problem.empty()) return problem;
                 world_.drain();
                 sections_->reloadData();
                 // The members' sections come after the fixed ones, so index kFixedSections is the
                 // first of them. Two rows for a section is how the card layout is told from the
                 // list layout.
                 return walkCheck(sections_->numberOfRows(*sections_->tableView(), MySectionsViewController::kFixedSections) == 2,
                                  "a section is not two rows");
             }},
            {"sections-card-long-title", "The clinical cases' title made 200 characters long on the World side, then "
                                         "a pull: its band shows the first line of it, ending in \"…\".",
             [this] {
                 if (auto problem = writeSectionLongTitle(world_); !problem.empty()) return problem;
                 world_.drain();
                 sections_->reloadData();
                 // Cells can be asked for only once the reloaded table has been laid out; without
                 // this, cellForRow() could answer from the state before the reload.
                 sections_->view()->layoutIfNeeded();
                 // kFixedSections + 1 is the second of the members' sections, the clinical cases;
                 // row 0 is its title band.
                 const auto card = std::dynamic_pointer_cast<MySectionTableViewCell>(
                     sections_->tableView()->cellForRow({MySectionsViewController::kFixedSections + 1, 0}));
                 if (!card) return std::string("the clinical cases' card is not in view");
                 const auto layout = card->titleText()->textLayout();
                 // Both halves are needed. One line alone would also hold for a short title that
                 // fits, and truncation alone would also hold for a title cut after a second line.
                 return walkCheck(layout.truncated && layout.lines.size() == 1, "the long title does not end in one line with \"…\"");
             }},
            {"sections-post-list", "The members' section tapped: its two posts newest first under its title, the "
                                   "add button shown, no tab bar.",
             [this] {
                 // Opens the first of the members' sections. Its list is pushed on the discussions
                 // tab's own stack, not on navigation_, so it is fetched from there.
                 sections_->didSelectRow(*sections_->tableView(), {MySectionsViewController::kFixedSections, 0});
                 auto list = std::dynamic_pointer_cast<MyPostSectionViewController>(
                     tabBar_->screens().postsNavigationController->topViewController());
                 return walkCheck(list && list->toShow().size() == 2, "the section's list does not show 2 posts");
             }},
            {"admin-news", "Back, then the administrators' news: the board's two posts, no add button.",
             [this] {
                 auto navigation = tabBar_->screens().postsNavigationController;
                 // Removes the section's list, so the administrators' list lies directly above the
                 // sections page. A single pop in "settings-page" then brings this stack back to
                 // its root.
                 navigation->pop(false);
                 auto list = MyPostSectionViewController::initWithAdminPost();
                 navigation->push(list, false);
                 // Called for its effect alone: the list's view has to be there before its posts
                 // and its add button are read in this same action, ahead of the picture.
                 list->view();
                 return walkCheck(list->toShow().size() == 2 && !list->addButtonShown(), "not the board's two posts");
             }},
            {"settings-page", "Back from the editor, then the settings page: its title, the one profile row with "
                              "the picture placeholder, the tab bar shown.",
             [this] {
                 // The editor opened in "news-editor" must still be on top after the visit to the
                 // other tab. This proves both that the tab kept its stack and that the pop below
                 // removes the editor and nothing else.
                 if (!std::dynamic_pointer_cast<MyPostModifierViewController>(navigation_->topViewController())) {
                     return std::string("no editor");
                 }
                 navigation_->pop(false);
                 // Clears the administrators' list from the discussions stack, then goes back to
                 // the news tab, because the settings page is pushed on that tab's stack and would
                 // not be visible from another one.
                 tabBar_->screens().postsNavigationController->pop(false);
                 tabBar_->userTappedTab(MyAppTabBarController::kTabNews);
                 navigation_->push(ViewController::create<MySettingsViewController>(), false);
                 return std::string();
             }},
            {"profile", "The settings page's row: the profile of the demo member as stored: picture placeholder, "
                        "names, affiliation, specialization, city, e-mail and log-out.",
             [this] {
                 auto settings = std::dynamic_pointer_cast<MySettingsViewController>(navigation_->topViewController());
                 if (!settings) return std::string("no settings page");
                 // The page has one row, so {0, 0} is the profile. Going through the row, instead
                 // of pushing a profile directly, makes the step check the settings page's own
                 // navigation as well.
                 settings->didSelectRow(*settings->tableView(), {0, 0});
                 // This same profile object serves the editing steps, the save and the log-out. An
                 // unsaved edit lives in it, so "profile-kept" and "profile-after" mean something
                 // only while it is not replaced.
                 profile_ = std::dynamic_pointer_cast<MyProfileViewController>(navigation_->topViewController());
                 return walkCheck(profile_ != nullptr, "the row opened no profile");
             }},
            {"city-editor", "The city row tapped: the one-line editor with the stored city and the keyboard up.",
             [this] { return tapRow(Section::City); }},
            {"city-typed", "\"Milano\" typed over the city.", [this] { return retype("Milano"); }},
            {"profile-city-changed", "Saved in the editor: the profile shows Milano, not saved yet.",
             [this] { return saveEditor(); }},
            {"confirm-close", "Back with an unsaved edit: the confirmation dialog.",
             [this] {
                 // The profile holds the unsaved city at this point, which is what makes the left
                 // button ask instead of leaving. Without "profile-city-changed" before it there
                 // would be no dialog for the next step to cancel.
                 profile_->onClick_LeftButton();
                 return std::string();
             }},
            {"profile-kept", "The dialog's cancel: still on the profile, the edit kept.",
             [this] { return tapPresentedAction(0); }},
            {"affiliation-editor", "The affiliation row: the multi-line editor with the keyboard up.",
             [this] { return tapRow(Section::Affiliation); }},
            {"profile-back-from-editor", "Back from the editor: nothing handed back, the affiliation unchanged.",
             [this] {
                 // Pops the editor without calling its save, unlike saveEditor(), so no text is
                 // handed to the profile. The city edited earlier stays pending.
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
                 // The picker has given way to the crop screen as what the root presents, so
                 // presented() finds it directly. userCrops() answers whether the guide was
                 // accepted, and that is the step's result.
                 auto crop = std::dynamic_pointer_cast<CropViewController>(presented());
                 if (!crop) return std::string("no crop screen");
                 return walkCheck(crop->userCrops(), "the crop screen refused the guide");
             }},
            {"saving", "Save tapped: the progress overlay while the picture uploads.",
             [this] {
                 // The overlay exists only while the save is running. It is checked at once, and
                 // the step is marked not to settle: draining before the picture would let the
                 // upload finish and the overlay go.
                 profile_->onClick_RightButton();
                 return walkCheck(profile_->progressOverlay().hud() != nullptr, "no overlay");
             },
             false},
            {"saved", "The save done: the one-button alert over the saved profile.",
             [] {
                 // The result alert is looked up in the application's own alerts and not through
                 // presented(), which is where the confirmation dialog was found. Its text is
                 // compared through the string table, so the check does not depend on the language
                 // of the wording.
                 auto alert = Application::current().alerts().current();
                 return walkCheck(alert && alert->message() == platform::localizedString("strlocSaveDone"),
                                  "no success alert");
             }},
            {"profile-after", "The alert closed: the stored profile with Milano and the new picture.",
             [this] {
                 // The alert is tapped only if there is one, and the check follows either way:
                 // what this step must prove is that the profile has nothing left to save.
                 auto alert = Application::current().alerts().current();
                 if (alert) alert->tapAction(0);
                 return walkCheck(!profile_->isSomethingToSave(), "something still unsaved after the save");
             }},
            {"privacy", "The privacy-policy page.",
             [this] {
                 navigation_->push(ViewController::create<MyPrivacyPolicyViewController>(), true);
                 return std::string();
             }},
            {"web-page", "The in-app web page of an https address, its page loaded under its address.",
             [this] {
                 // Takes off the privacy page, so the stack does not grow from step to step. The
                 // next two steps begin the same way, each removing the page shown before it.
                 navigation_->pop(false);
                 const std::string address = walkAddress("https://example.org/tandivo");
                 // The address the member opens, which the page shows.
                 noteEntered(address);
                 navigation_->push(ViewController::create<MyWebViewViewController>(address, "Tandivo"), true);
                 // The drain lets the page's opening settle before finishWebPageLoading()
                 // completes the load on the screen now on top; its answer is the step's answer.
                 world_.drain();
                 return finishWebPageLoading(navigation_->topViewController());
             }},
            {"bubble-gallery", "The conversation bubbles at 375 (left) and 320 points (right): a date, B's text "
                               "one-to-one and in a group (sender line), A's text sending (clock), sent (one tick), read "
                               "(two ticks) and failed (the error mark), the \"start\" command on its highlight, bold and italic "
                               "markdown and a link in the link colour, B's "
                               "picture with a caption (its thumbnail not fetched), A's failed picture (the error mark), a "
                               "system notice.",
             [this] {
                 navigation_->pop(false);
                 navigation_->push(makeBubbleGalleryScreen(), false);
                 return std::string();
             }},
            {"alt-conversation", "The alternative conversation screen, one-to-one with Bruno Bianchi (registered on a "
                                 "phone of his own): his name, \"Ultimo accesso\" with the time and his round "
                                 "picture; his two texts, no sender line; the panel with the microphone.",
             [this] {
                 navigation_->pop(false);
                 // Held in a member because "alt-conversation-read" needs the same peer again.
                 // prepare() comes before the screen is created, since the screen is opened on an
                 // existing conversation by its id.
                 chatPeer_ = std::make_unique<AltConversationWalk>(world_);
                 if (std::string problem = chatPeer_->prepare(); !problem.empty()) return problem;
                 chat_ = ViewController::create<MyConversationViewController>(AltConversationWalk::kConversationId);
                 navigation_->push(chat_, false);
                 world_.drain();
                 return walkCheck(chat_->getAllMessagesShown().size() == 2, "Bruno's texts are not listed");
             }},
            {"alt-conversation-sent", "A reply typed and sent: the panel cleared, the bubble with one tick once the "
                                      "cloud's echo came.",
             [this] {
                 auto panel = chat_->textPanel();
                 // The text is put in by code, so the action itself asks the panel to bring its
                 // send button in line with it before tapping the button.
                 panel->setText("Sì, ci vediamo lì!");
                 panel->toggleSendButtonEnabled();
                 panel->didTapSendButton();
                 world_.drain();
                 // Bruno's two texts and the reply make 3. A reply listed once as sent and again
                 // when its echo arrived would make 4, and a lost one would leave 2, so the exact
                 // number guards against both.
                 return walkCheck(chat_->getAllMessagesShown().size() == 3 && panel->inputField()->text().empty(),
                                  "the reply is not listed once, or the panel kept it");
             }},
            {"alt-conversation-read", "Bruno's phone shows the reply: two ticks on it.",
             [this] {
                 // The other side acts in this step, not the phone: Bruno's device reads the
                 // conversation, and this screen has to learn of it.
                 chatPeer_->otherReadsAll();
                 const auto shown = chat_->getAllMessagesShown();
                 // The list runs newest first, so front() is the reply. The test for empty comes
                 // before it, because front() on an empty vector is undefined.
                 return walkCheck(!shown.empty() && shown.front().recipients.isReadByAll(),
                                  "the reply is not read by all");
             }},
            {"alt-conversation-panel-cap", "Ten lines typed: the field stops growing at seven lines (a container "
                                           "higher than 480 points) and scrolls; the send button shows.",
             [this] {
                 auto panel = chat_->textPanel();
                 std::string text = "riga 1";
                 for (int i = 2; i <= 10; ++i) text += "\nriga " + std::to_string(i);
                 panel->setText(text);
                 panel->toggleSendButtonEnabled();
                 return walkCheck(panel->frame().height() > TGChatInputTextPanel::kBaseHeight,
                                  "the panel did not grow");
             }},
            {"alt-conversation-text-size", "The largest text size: the bubbles measured again, the newest message kept "
                                           "in place; the panel cleared.",
             [this] {
                 // Empties the panel first, so that its seven lines do not take the room the
                 // enlarged bubbles need.
                 chat_->textPanel()->clearInputField();
                 // The setting belongs to the current device, the phone that scope_ has made
                 // current. It stays in force until the next step puts the default back; without
                 // that step, later screens would be shown at the largest size.
                 platform::Device::current().shared<TextSizeSetting>().setCategory(
                     TextSizeCategory::AccessibilityExtraExtraExtraLarge);
                 return std::string();
             }},
            {"alt-conversation-default-size", "Back to the default text size.",
             [] {
                 // The conversation's action steps are inserted right after this step, so they
                 // play at the default size.
                 platform::Device::current().shared<TextSizeSetting>().setCategory(TextSizeCategory::Large);
                 return std::string();
             }},
            {"image-viewer", "A picture opened from the news screen: the image viewer in its own stack with "
                             "\"strlocBack\" on the left, the picture centred (top inset (H - h)/2, bottom one more).",
             [this] {
                 navigation_->pop(false);
                 MyTD_Image picture;
                 // Goes through real PNG bytes instead of handing over the bitmap, so the viewer
                 // has to decode what it shows, as it does with a stored picture.
                 picture.setFromData(*walkPicture().encodePng().value);
                 picture.showImage(*navigation_->topViewController());
                 return std::string();
             }},
            {"image-viewer-bars-hidden", "A tap on the picture: the bars hidden (the next tap shows them again).",
             [this] {
                 // Makes sure the viewer is what lies under the finger before the tap. The stack
                 // is also what owns the bars, so it is kept for the check.
                 const auto stack = std::dynamic_pointer_cast<NavigationController>(presented());
                 if (!stack || !std::dynamic_pointer_cast<MyImageViewController>(stack->topViewController())) {
                     return std::string("no image viewer");
                 }
                 // Delivered to the window at a point, not to a handler of the viewer, so the
                 // touch has to find its way to the picture and its tap recognition.
                 Application::current().mainWindow()->deliverTap({187, 400});
                 return walkCheck(stack->navigationBarHidden(), "the bars did not hide");
             }},
            {"image-viewer-placeholder", "Back, then a picture whose bytes are no picture: the viewer with its "
                                         "placeholder instead of a crash.",
             [this] {
                 // Closes the viewer left open by the step before. Without it the root would
                 // already be presenting when the next viewer is shown. The video and PDF steps
                 // begin with the same dismissal.
                 presented()->dismiss(false);
                 MyTD_Image broken;
                 broken.setFromData(platform::bytesOf("these bytes are no picture"));
                 broken.showImage(*navigation_->topViewController());
                 return std::string();
             }},
            {"video-player", "Back, then a video: the player playing its \"myMove.mov\" copy (landscape allowed while "
                             "it is up).",
             [this] {
                 presented()->dismiss(false);
                 MyTD_Video video;
                 video.setFromData(platform::bytesOf("a video's bytes"));
                 video.showVideo(*navigation_->topViewController());
                 return std::string();
             }},
            {"pdf-viewer", "Done, then the application's three-page sample PDF: the reader presents the PDF "
                           "document viewer at page 1 of 3.",
             [this] {
                 // The player is checked here, one step late, because the step that opened it ends
                 // before looking at it.
                 if (!std::dynamic_pointer_cast<MyVideoViewController>(presented())) return std::string("no video player");
                 presented()->dismiss(false);
                 MyTD_Pdf pdf;
                 pdf.setFromResource("sample_three_pages.pdf");
                 // The callback only logs, since the action has answered by the time a late error
                 // could come. Whether the document opened is settled in the next step by its page
                 // count.
                 pdf.showPdf(*navigation_->topViewController(), "walk", [](const auto& error) {
                     if (error) platform::systemLog("walk: the sample PDF did not open: " + error->text());
                 });
                 return std::string();
             }},
            {"pdf-closed", "Done in the viewer: the reader and the viewer closed together, the copy removed; back on "
                           "the own profile, the tab bar shown again after the member's profile hid it.",
             [this] {
                 const auto reader = std::dynamic_pointer_cast<MyPdfReaderViewController>(presented());
                 if (!reader) return std::string("no PDF reader");
                 // Two levels: the root presents the reader, and the reader presents the document
                 // viewer. The page count of 3 is that of the sample file; another sample needs
                 // another number here.
                 const auto viewer = std::dynamic_pointer_cast<PdfDocumentViewController>(reader->presentedViewController());
                 if (!viewer || viewer->pageCount() != 3) return std::string("no three-page document viewer");
                 viewer->userTapsDone();
                 return std::string();
             }},
            {"logged-out", "Log-out from the profile: the profile popped first, no dialog; the tab bar puts a new "
                           "log-in screen over everything, the e-mail refilled, the password empty.",
             [this] {
                 // Leaves the page that lies over the own profile, and the drain lets that settle
                 // before the log-out row is used.
                 navigation_->pop(false);
                 world_.drain();
                 profile_->didSelectRow(*profile_->tableView(), {Section::Info, 1});
                 world_.drain();
                 // The log-in screen of the first start is gone, so login_ has to be taken again;
                 // the steps up to "tab-bar-again" act on this new one. The check wants the e-mail
                 // kept and the password not.
                 login_ = coveringLogin();
                 return walkCheck(login_ && login_->usernameField()->text() == kDemoEmail && login_->passwordField()->text().empty(),
                                  "no refilled log-in screen after the log-out");
             }},
            {"registration", "The registration button: the form refilled with the demo member's answers, the "
                             "first specialization chosen, the password empty.",
             [this] {
                 login_->notHaveAccount();
                 return std::string();
             }},
            {"login-back", "\"Hai già un account?\": back on the log-in screen.",
             [this] {
                 // The form was pushed above the log-in screen on the same stack. login_ stays
                 // valid underneath it, and the form's own button leads back to it.
                 auto form = std::dynamic_pointer_cast<MyRegistrationViewController>(
                     login_->navigationController()->topViewController());
                 if (!form) return std::string("no registration screen");
                 form->alreadyHaveAccount();
                 return std::string();
             }},
            {"login-typed-again", "The password typed: bullets only.",
             [this] {
                 // Only the password is typed, because the e-mail was refilled after the log-out.
                 // If it had not been, the log-in in the next step would fail.
                 login_->passwordField()->setText(kDemoPassword);
                 return std::string();
             }},
            {"tab-bar-again", "Log-in tapped: the first opening is done on this phone, so the log-in stack closes "
                              "at once and the tab bar shows where the member left it.",
             [this] {
                 login_->loginButtonPressed();
                 // A drain is enough here, with no advance of time as in "tab-bar-root": no
                 // loading screen comes up on a phone that has already had its first opening.
                 world_.drain();
                 return walkCheck(!tabBar_->presentedViewController(), "the log-in stack is still up");
             }},
            {"users-tab", "The users tab: the demo member's own picture row and the find row; no menu button in "
                          "tab-bar mode.",
             [this] {
                 tabBar_->userTappedTab(MyAppTabBarController::kTabUsers);
                 return walkCheck(tabBar_->selectedIndex() == MyAppTabBarController::kTabUsers,
                                  "users is not selected");
             }},
            {"users-search", "The find row: the user search with the tab bar hidden, listing the members stored on "
                             "this phone (none yet).",
             [this] {
                 auto users = tabBar_->screens().usersViewController;
                 // The users tab has a stack of its own, so the search is read from there and not
                 // from navigation_.
                 users->didSelectRow(*users->tableView(), {UsersTabScreen::FindRow, 0});
                 world_.drain();
                 search_ = std::dynamic_pointer_cast<MyContactSearchViewController>(
                     tabBar_->screens().usersNavigationController->topViewController());
                 return walkCheck(search_ != nullptr, "no user search");
             }},
            {"users-search-north", "\"NORTH\" searched: Carla Northam and Bruno Zanorth found in the cloud, once "
                                   "each, sorted by last name; never the demo member.",
             [this] {
                 // Typed in capitals to show that case does not matter, and the match can lie
                 // anywhere in the name: at the start of Northam, at the end of Zanorth. Dario de
                 // Luca is registered too but does not match, so a search that returned everybody
                 // would fail the count.
                 search_->searchBar()->setText("NORTH");
                 search_->searchButtonClicked(*search_->searchBar());
                 world_.drain();
                 const auto& shown = search_->toShow();
                 // The size is tested first, so the two indexes are valid. The expected names go
                 // through walkLastName(), like the data of the walk, instead of being compared as
                 // bare literals.
                 return walkCheck(shown.size() == 2 && shown[0].details.lastname == walkLastName("Northam") &&
                                  shown[1].details.lastname == walkLastName("Zanorth"),
                                  "the search did not list Northam and Zanorth");
             }},
            {"member-profile", "Carla Northam's row: her profile with the picture placeholder, name, last-online line, "
                               "city, specialization and affiliation rows and the send row.",
             [this] {
                 // Row 0 is Carla because the previous step checked that Northam comes first; a
                 // different sort order would open another member here.
                 search_->didSelectRow(*search_->tableView(), {0, 0});
                 world_.drain();
                 return walkCheck(std::dynamic_pointer_cast<MyContactProfileViewController>(
                                  tabBar_->screens().usersNavigationController->topViewController()) != nullptr,
                                  "no member profile");
             }},
            {"side-menu-root", "The phone started again: the root mode the log-in start stored (\"LATERAL_MENU\") "
                               "gives the side menu; the log-in screen logged the member in by itself; news in front "
                               "with its menu button, whose dot shows the unopened posts in the total badge.",
             [this] {
                 // The step is marked as a relaunch, so these pointers belong to a process that
                 // has ended. They are let go before the new launch; from here on the root is
                 // container_, and tabBar_ and navigation_ are not used again.
                 tabBar_.reset();
                 profile_.reset();
                 search_.reset();
                 login_.reset();
                 navigation_.reset();
                 MyAppDelegate::instance()->applicationDidFinishLaunchingWithOptions();
                 // The same sequence as the first launch: the launch screen's time passes, then
                 // the drain lets the automatic log-in finish. Only after both can the root be
                 // read and found with nothing over it.
                 world_.advance(MyAppDelegate::kLaunchScreenMs);
                 world_.drain();
                 container_ = std::dynamic_pointer_cast<SideMenuController>(MyAppDelegate::instance()->mainViewController());
                 if (!container_) return std::string("no side-menu root");
                 if (container_->presentedViewController()) return std::string("the log-in screen did not log in by itself");
                 auto feed = MyLateralMenuViewController::instance()->screens().newsViewController;
                 // The dot is tested for null before it is asked whether it is hidden. The posts
                 // nobody has opened on this phone give the unread total that makes it show.
                 return walkCheck(feed->badgeLateralMenu() && !feed->badgeLateralMenu()->hidden(),
                                  "no dot on the menu button");
             },
             true, true},
            {"menu-open", "The menu button: the menu with its five entries slides in.",
             [] {
                 MyLateralMenuViewController::instance()->openMenu();
                 return std::string();
             }},
            {"menu-badges-one", "Every entry's badge at 1: a circle at the row's end, each name whole before it.",
             [] { return showEveryBadge(*MyLateralMenuViewController::instance()->tableView(), 1, 5); }},
            {"menu-badges-thousand", "Every entry's badge at 1000: a pill, each name whole before it or cut with "
                                     "\"…\", never under it.",
             [] { return showEveryBadge(*MyLateralMenuViewController::instance()->tableView(), 1000, 5); }},
            {"users-tab-side-menu", "The users entry chosen: the users tab in front with the menu button (its dot "
                                    "only while something is unread).",
             [this] {
                 auto menu = MyLateralMenuViewController::instance();
                 menu->didSelectRow(*menu->tableView(), {MyLateralMenuViewController::kEntryUsers, 0});
                 world_.drain();
                 const auto users = menu->screens().usersViewController;
                 // Two conditions: the container has swapped its front screen, and the left button
                 // shows. In tab-bar mode that button is hidden, so this also proves that the
                 // screen knows which root it is under.
                 return walkCheck(container_->frontViewController() == menu->screens().usersNavigationController &&
                                  !users->header()->buttonLeft()->hidden(),
                                  "the users tab is not in front with its menu button");
             }},
            {"menu-open-again", "The users tab's menu button: the menu slides in again.",
             [this] {
                 // Opens the menu through the tab's own button, where "menu-open" calls the menu
                 // directly; this checks that the button is connected to it.
                 MyLateralMenuViewController::instance()->screens().usersViewController->onClick_LateralMenu();
                 return walkCheck(container_->menuShown(), "the menu is not shown");
             }},
            {"menu-chats", "The chats entry chosen: the chats stack in front, the menu closed.",
             [this] {
                 auto menu = MyLateralMenuViewController::instance();
                 menu->didSelectRow(*menu->tableView(), {MyLateralMenuViewController::kEntryChats, 0});
                 world_.drain();
                 return walkCheck(container_->frontViewController() == menu->screens().myChatsNavigationController,
                                  "the chats stack is not in front");
             }},
            {"side-menu-logged-out", "Log-out from the profile on the chats stack: a new log-in screen covers the "
                                     "side-menu container.",
             [this] {
                 auto stack = MyLateralMenuViewController::instance()->screens().myChatsNavigationController;
                 // A new profile, pushed on the chats stack, as the one used before the relaunch
                 // is gone. The drain before the row is chosen lets it load first.
                 profile_ = ViewController::create<MyProfileViewController>();
                 stack->push(profile_, false);
                 world_.drain();
                 profile_->didSelectRow(*profile_->tableView(), {Section::Info, 1});
                 world_.drain();
                 // coveringLogin() starts from the application's root, whichever that is, so the
                 // check used over the tab bar serves for the side-menu container too.
                 return walkCheck(coveringLogin() != nullptr, "no log-in screen over the container");
             }},
        };
        // The alternative conversation screen's actions, right after its own steps.
        const auto altEnd = std::find_if(steps.begin(), steps.end(),
                                         [](const auto& step) { return step.name == "alt-conversation-default-size"; });
        // chat_ is still null while the list is built; "alt-conversation" creates it much later.
        // Passing a function that reads the member when called, instead of its present value,
        // gives the inserted actions the real screen.
        auto altActions = AltConversationWalk::actionSteps([this] { return chat_; });
        // Inserts behind the step found, or at the end of the list if no step has that name, which
        // also avoids stepping past end(). Renaming "alt-conversation-default-size" would
        // therefore move these actions without an error. altEnd must not be used after the
        // insertion, which may move the vector's storage.
        steps.insert(altEnd == steps.end() ? altEnd : altEnd + 1, altActions.begin(), altActions.end());
        return steps;
    }

private:
    // Holds bare pointers and copies no text, so it is meant for string literals and constants
    // that last for the whole run.
    struct Member {
        const char* first;
        const char* last;
        const char* email;
        const char* city;
        const char* affiliation;
    };

    // Registers the member (with the demo password) on a Device of their own and runs the log-in start
    // there, so the cloud holds the profile; answers "" or what went wrong.
    std::string registerMember(const std::string& deviceName, const Member& member) {
        // The device is declared before the scope, so at the end of the function the scope ends
        // first and the device is released after it. The same order is kept by closePhone().
        auto device = world_.makeDevice(deviceName);
        platform::DeviceScope scope(*device);
        const WalkRegistration registered = registerWalkMember(
            world_, *device, {member.first, member.last, member.email, member.city, member.affiliation}, kDemoPassword);
        // Puts the e-mail in front, so that a failure among the four registrations tells whose it
        // was; success stays the empty string that start() tests for.
        return registered.problem.empty() ? "" : std::string(member.email) + " " + registered.problem;
    }

    void openPhone() {
        // The name is the same at every opening, and that is how a relaunched phone comes back to
        // its own data folder with the root mode and the log-in it had stored.
        phone_ = world_.makeDevice("phone");
        scope_.emplace(*phone_);
    }
    void closePhone() {
        // Makes a second call harmless: the destructor calls this too, whether or not start() ever
        // opened a phone.
        if (!phone_) return;
        // The screens belong to the phone: they go on its main queue, before it does.
        phone_->runAsMain([&] {
            // Dropping a pointer here may destroy the screen, and its destructor then runs where
            // screen code is expected to run. A screen kept in a new member that belongs to the
            // phone should be released here as well.
            profile_.reset();
            search_.reset();
            login_.reset();
            navigation_.reset();
            tabBar_.reset();
            container_.reset();
        });
        // Lets work that the released screens left behind run while the device exists and is still
        // the current one. Only then does the scope end, and the device after it; the other way
        // round, the scope would refer to a device already let go.
        world_.drain();
        scope_.reset();
        phone_.reset();
    }

    // What the root presents (every screen inside it presents from it).
    std::shared_ptr<ViewController> presented() {
        // Null both before the launch has set a root and when the root presents nothing, so
        // callers that cast the answer get null in either case.
        const auto root = MyAppDelegate::instance()->mainViewController();
        return root ? root->presentedViewController() : nullptr;
    }
    // The log-in screen at the bottom of the stack over the root, or none.
    std::shared_ptr<MyLoginViewController> coveringLogin() {
        const auto stack = std::dynamic_pointer_cast<NavigationController>(presented());
        if (!stack || stack->viewControllers().empty()) return nullptr;
        // Takes the bottom of the stack and not its top, so the log-in screen is found even with
        // the registration form pushed over it.
        return std::dynamic_pointer_cast<MyLoginViewController>(stack->viewControllers().front());
    }

    std::string tapRow(int section) {
        // Lays the table out first, so that the row is chosen on an up-to-date table after an edit
        // has changed it. The row is always 0, so sections with more rows, such as the log-out's,
        // are reached by calling didSelectRow() directly.
        profile_->tableView()->layoutIfNeeded();
        profile_->didSelectRow(*profile_->tableView(), {section, 0});
        return std::string();
    }

    std::shared_ptr<TextEditorViewController> editor() {
        // Looked up at each use instead of stored, since every edit opens a new editor. Null means
        // that something else is on top.
        return std::dynamic_pointer_cast<TextEditorViewController>(navigation_->topViewController());
    }

    // Selects the editor's whole text and types over it, as the keyboard does.
    std::string retype(const std::string& text) {
        auto shown = editor();
        if (!shown) return "no editor on top";
        auto input = shown->inputField();
        input->setSelectedRange({0, input->length()});
        // Noted before the edit, because the new text is on the screen from now on while the cloud
        // still holds the old one; enteredTexts() is what accounts for the difference.
        noteEntered(text);
        // Positions count UTF-16 units, so the text is converted and the range covers the field's
        // length in those units. With a stored "Torino" the range is {0, 6}, and "Milano" replaces
        // it whole instead of being added to it.
        return walkCheck(input->replace({0, input->length()}, platform::ui::utf16::fromUtf8(text)),
                         "the edit was refused");
    }

    std::string saveEditor() {
        auto shown = editor();
        if (!shown) return "no editor on top";
        shown->savePressed();
        return std::string();
    }

    std::string tapPresentedAction(size_t index) {
        // Serves dialogs that the root presents, such as the one for unsaved edits. The index is
        // the action's position in the dialog; "profile-kept" uses 0, the cancel.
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
        // A light block of 1600 × 1000 pixels in the middle of the bitmap: columns 1200 to 2799
        // around 2000, rows 1000 to 1999 around 1500. Once turned it stands upright, 1000 wide and
        // 1600 high, so a picture cropped without regard to the orientation can be told by eye.
        for (int y = 1000; y < 2000; ++y) {
            for (int x = 1200; x < 2800; ++x) shot.setPixel(x, y, platform::media::Rgba{0xF9, 0xFA, 0xFB, 0xFF});
        }
        // Marks how the bitmap is to be shown and leaves the pixels where they are, so the loop
        // above counts in the unturned 4000 × 3000 grid while the member sees 3000 × 4000.
        shot.setOrientation(platform::media::Orientation::Right);
        PickedMedia picked;
        picked.originalImage = shot;
        picker->userPicks(picked);
        return std::string();
    }

    platform::World& world_;
    std::shared_ptr<platform::Device> phone_;
    // Declared after phone_, so that by the rules of member destruction it would also go before
    // the device. It is optional because the current device changes hands at every relaunch.
    std::optional<platform::DeviceScope> scope_;
    // The root before the relaunch; container_ is the root after it. The two are not in use at the
    // same time.
    std::shared_ptr<MyAppTabBarController> tabBar_;
    std::shared_ptr<SideMenuController> container_;
    std::shared_ptr<NavigationController> navigation_;
    std::shared_ptr<MyProfileViewController> profile_;
    std::shared_ptr<MyContactSearchViewController> search_;
    std::shared_ptr<MySectionsViewController> sections_;
    std::shared_ptr<MyLoginViewController> login_;
    std::unique_ptr<AltConversationWalk> chatPeer_;
    // Set by "alt-conversation" and handed to the conversation's action steps through a function,
    // so it must keep pointing to the open screen until those have played.
    std::shared_ptr<MyConversationViewController> chat_;
};

}  // namespace

// The one way into this file from outside, as the class itself is in an unnamed namespace. It only
// constructs the area; the registrations and the phone wait for start().
std::unique_ptr<ScreensWalkArea> makeShellWalk(platform::World& world) { return std::make_unique<ShellWalk>(world); }

}  // namespace tandivo::app
