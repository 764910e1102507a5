/*
 * Fills a World with a sponsor section, two posts and a document, signs one member in on a phone,
 * and drives the sponsor screens by calling their row selections directly. The start has to
 * succeed before the steps are asked for, because they capture the phone and read the screens it
 * prepared. The steps form one chain: the first finds the sponsor page and its stack, and later
 * ones begin from the page, alert or composer left open before them. Between an action and its
 * check the World's clock is moved on, and a step answers an empty string or the problem.
 */
#include "app/walk/sponsor_walk.h"

#include <nlohmann/json.hpp>

#include "app/sponsor_document.h"
#include "app/walk/walk_member.h"
#include "app/walk/walk_web_page.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/mail_compose_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "posts_ui/MySponsorContactsViewController.h"
#include "posts_ui/MySponsorNewsViewController.h"
#include "posts_ui/MySponsorUtilsViewController.h"
#include "posts_ui/MySponsorViewController.h"
#include "posts_ui/SponsorDeployment.h"
#include "shell/MyAppDelegate.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/TopLevelScreens.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-sponsor-pw";
// Serves as the key below "sections/", as the sectionId stored there and as the sectionId of both
// sponsor posts; these have to stay equal, or the posts would name a section that is not stored.
constexpr const char* kSection = "walk-sponsor";
// Long enough for the screens' short timers: the overlay's fade and a pushed page's slide.
constexpr int64_t kSettleMs = 500;

// The author is fixed to the user whose public profile start() writes. The caller has to store the
// post under the same id it passes here, since the id is also kept inside the details.
nlohmann::json sponsorPost(const std::string& postId, const std::string& sectionId, const std::string& type,
                           int64_t created, const std::string& title, const std::string& message) {
    // Each inner list is a pair that begins with a string, which is what makes nlohmann::json
    // build objects here; an entry of another shape would turn the whole level into an array.
    return {{"details",
             {{"postId", postId}, {"sectionId", sectionId}, {"creatorId", "walk-sponsor-sam"}, {"post_type", type},
              {"timestamp_creation", created}}},
            {"main", {{"title", title}, {"message", message}}}};
}

// How many rows each section of the table has now.
std::vector<int> rowsOf(platform::ui::TableView& table) {
    // Keeps one entry per section, in order, so one comparison covers both the number of sections
    // and their sizes: {1, 2} and {3} both hold three rows but are not equal.
    std::vector<int> rows;
    for (int s = 0; s < table.numberOfSections(); ++s) rows.push_back(table.numberOfRows(s));
    return rows;
}

}  // namespace

// Defined here so that the header needs none of the screen classes. The root is set by start();
// the page and the stack stay null until the first step has chosen the sponsor entry.
struct SponsorWalk::Screens {
    std::shared_ptr<ViewController> root;
    std::shared_ptr<MySponsorViewController> page;
    std::shared_ptr<platform::ui::NavigationController> stack;
};

// The holder is allocated at once, so screens_ itself can be dereferenced from start() on,
// although the pointers inside it are still empty.
SponsorWalk::SponsorWalk(platform::World& world) : world_(world), screens_(std::make_unique<Screens>()) {}

// Has to be defined where Screens is complete, because destroying the unique_ptr needs the full
// type. When start() stopped before making the phone, there are no screens to take down.
SponsorWalk::~SponsorWalk() {
    if (!phone_) return;
    // The screens belong to the phone: they go on its main queue, before it does.
    phone_->runAsMain([&] {
        // The window is given no root before the walk's own references go, since otherwise it
        // would still refer to the root after screens_ is released.
        platform::ui::Application::current().mainWindow()->setRootViewController(nullptr);
        screens_.reset();
    });
    // Lets work queued by the teardown run while the phone is still held; the members are
    // destroyed only after this body ends.
    world_.drain();
}

// The path is relative: "posts/x" is written at the environment root's name followed by
// "/posts/x". A refusal is answered with the path in front, so the caller can tell which write
// failed.
std::string SponsorWalk::write(const std::string& path, const nlohmann::json& value) {
    auto& server = world_.shared<platform::cloud::DatabaseServer>();
    if (auto error = server.setValue(std::string(kEnvironmentRootName) + "/" + path, value)) {
        return path + ": " + error->text();
    }
    // Work set off by the write runs before the caller goes on, so the next write or check does
    // not overtake it.
    world_.drain();
    return "";
}

// The writes run one after another and each is skipped once an earlier one has failed, so the
// answer is the first problem met.
std::string SponsorWalk::start() {
    // Read once, so both posts are dated from the same moment: the event 7,200,000 ms before it
    // and the kit 3,600,000 ms before it, which makes the kit the newer by exactly one hour.
    const int64_t now = world_.nowMs();
    const nlohmann::json section = {{"details",
                                     {{"sectionId", kSection}, {"section_type", "SECTION_TYPE_SPONSOR"},
                                      {"section_specialization", "ALL"}, {"title", "Sponsor"}, {"sequence", 1}}}};
    std::string problem = write(std::string("sections/") + kSection, section);
    if (problem.empty()) {
        problem = write("users/walk-sponsor-sam/public",
                        {{"details", {{"userId", "walk-sponsor-sam"}, {"firstname", "Sam"}, {"lastname", "Sponsi"}}}});
    }
    if (problem.empty()) {
        problem = write("posts/walk-sponsor-event",
                        sponsorPost("walk-sponsor-event", kSection, "TYPE_EVENT", now - 2 * 3'600'000,
                                    "Giornata di reumatologia", "Una giornata di interventi per ogni specializzazione."));
    }
    if (problem.empty()) {
        problem = write("posts/walk-sponsor-kit", sponsorPost("walk-sponsor-kit", kSection, "TYPE_NORMAL",
                                                              now - 3'600'000, "Kit per i nuovi pazienti",
                                                              "Opuscoli per i pazienti, gratuiti su richiesta."));
    }
    if (!problem.empty()) return problem;
    const std::string published = publishSponsorDocument(world_);
    // The publishing call answers text in either case, and only the opening words mark success.
    // rfind with position 0 matches at the very start alone, so a change to that wording would
    // make start() fail.
    if (published.rfind("sponsor document at ", 0) != 0) return published;

    // Made only after all the stored data is in place; an earlier return leaves phone_ null, which
    // is the case the destructor tests for.
    phone_ = world_.makeDevice("bea");
    const WalkRegistration registered = registerWalkMember(
        world_, *phone_, {"Bea", "Bruni", "bea@example.org", "Torino", "Ospedale Molinette"}, kPassword,
        WalkLaunch::AfterLogIn);
    if (!registered.problem.empty()) return "bea " + registered.problem;
    // The root is created and installed on the phone's main queue. It is also kept in screens_,
    // because later steps look for the PDF reader and the mail composer starting from it.
    phone_->runAsMain([&] {
        screens_->root = MyAppDelegate::makeRoot();
        platform::ui::Application::current().mainWindow()->setRootViewController(screens_->root);
    });
    world_.drain();
    return "";
}

// Needs the page found by the first step. The numbers are table positions, so {1, 1} is the second
// row of the second section, and a change in the page's layout moves what a call opens.
void SponsorWalk::openRow(int section, int row) {
    screens_->page->didSelectRow(*screens_->page->tableView(), {section, row});
    world_.advance(kSettleMs);
}

// The step bodies capture this and a plain pointer to the phone, so the walk has to outlive the
// returned steps, and start() has to come first or that pointer is null.
std::vector<ScreensWalkStep> SponsorWalk::steps() {
    platform::Device* bea = phone_.get();
    // Looks the stack up at each call and not when the steps are built, as it is unknown until the
    // first step has run. Before that the answer is null, which a dynamic_pointer_cast passes on
    // as null.
    const auto top = [this] { return screens_->stack ? screens_->stack->topViewController() : nullptr; };
    return {
        {"sponsor-menu", "Bea's side-menu root, the sponsor entry chosen: the page title, the menu button with its dot "
                         "(unread news), and with no \"WITH_SPONSOR_SECTION\" three rows in two sections, each with "
                         "its disclosure mark: the utilities, the administrators' news with its badge (the board's "
                         "two unopened posts) and the contacts.",
         [this] {
             auto menu = MyLateralMenuViewController::instance();
             menu->didSelectRow(*menu->tableView(), {MyLateralMenuViewController::kEntrySponsor, 0});
             world_.advance(kSettleMs);
             // The sponsor page and its stack are read from the menu's settings members, after the
             // selection has settled; every later step works through these two pointers.
             screens_->page = menu->screens().settingsViewController;
             screens_->stack = menu->screens().settingsNavigationController;
             return walkCheck(rowsOf(*screens_->page->tableView()) == std::vector<int>{1, 2},
                              "not three rows in two sections");
         },
         true, false, bea},
        {"sponsor-admin-post", "An administrator's post arrives while the page shows: the administrators' badge rises "
                               "to 3 without a tap.",
         [this] {
             // The post names the "board" section, not the sponsor's, so it counts towards the
             // administrators' badge: two unopened posts plus this one give the 3 checked below.
             const std::string problem =
                 write("posts/walk-board-notice",
                       {{"details", {{"postId", "walk-board-notice"}, {"sectionId", "board"},
                                     {"creatorId", "walk-sponsor-sam"}, {"post_type", "TYPE_NORMAL"},
                                     {"timestamp_creation", world_.nowMs()}}},
                        {"main", {{"title", "Avviso della direzione"}, {"message", "L'assemblea è spostata a maggio."}}}});
             world_.advance(kSettleMs);
             // Reads the count from the data manager, not from the cell on the screen. A failed
             // write is reported in preference to the badge it would have left wrong.
             const int64_t badge = MyTandivo::dataManager().unreadMessageManager()->getAdminBadge();
             return problem.empty() ? walkCheck(badge == 3, "the administrators' badge is " + std::to_string(badge))
                                    : problem;
         },
         true, false, bea},
        {"sponsor-utils", "The utilities row: \"DAS 28\", the tools site and \"Nota 79\", the tab bar hidden.",
         [this, top] {
             openRow(0, 0);
             return walkCheck(std::dynamic_pointer_cast<MySponsorUtilsViewController>(top()) != nullptr,
                              "no utilities page");
         },
         true, false, bea},
        {"sponsor-das28", "\"DAS 28\": its outside page in the in-app web page under its title.",
         [this, top] {
             // Works on the utilities page that the previous step left on top of the stack.
             auto utils = std::dynamic_pointer_cast<MySponsorUtilsViewController>(top());
             utils->didSelectRow(*utils->tableView(), {0, MySponsorUtilsViewController::Das28Row});
             world_.advance(kSettleMs);
             return finishWebPageLoading(top());
         },
         true, false, bea},
        {"sponsor-nota79-overlay", "Back, then \"Nota 79\": the progress overlay while the document comes from the "
                                   "file storage.",
         [this, top] {
             // Removes the web page without animation, so that the utilities page is on top again
             // when it is looked up below.
             screens_->stack->pop(false);
             world_.drain();
             auto utils = std::dynamic_pointer_cast<MySponsorUtilsViewController>(top());
             if (!utils) return std::string("no utilities page");
             utils->didSelectRow(*utils->tableView(), {0, MySponsorUtilsViewController::Nota79Row});
             // Returns without moving the clock, so the step ends while the document is still
             // being fetched; the next step lets the time pass. Settling here would lose the
             // overlay.
             return std::string();
         },
         false, false, bea},
        {"sponsor-nota79-reader", "The document in the PDF reader, the overlay gone.",
         [this] {
             world_.advance(kSettleMs);
             // The reader sits two levels up: the root presents one controller, and that one
             // presents the reader. If either level is missing the viewer is null and the check
             // fails.
             auto presented = screens_->root->presentedViewController();
             auto viewer = presented ? std::dynamic_pointer_cast<platform::ui::PdfDocumentViewController>(
                                           presented->presentedViewController())
                                     : nullptr;
             return walkCheck(viewer != nullptr, "no PDF reader");
         },
         true, false, bea},
        {"sponsor-nota79-gone", "Done, the document removed from the storage, \"Nota 79\" again: no reader, the "
                                "overlay gone, the connection alert.",
         [this, top] {
             auto presented = screens_->root->presentedViewController();
             auto viewer = presented ? std::dynamic_pointer_cast<platform::ui::PdfDocumentViewController>(
                                           presented->presentedViewController())
                                     : nullptr;
             if (!viewer) return std::string("no PDF reader to close");
             // The reader is closed first and given time to go, so that what appears after the
             // second selection can only come from the new attempt.
             viewer->userTapsDone();
             world_.advance(kSettleMs);
             // The file is deleted on the storage server before the row is chosen again, which
             // makes the fetch fail; if the deletion is refused the step stops, as the alert could
             // not be expected.
             if (auto error = world_.shared<platform::cloud::StorageServer>().deleteFile(SponsorDeployment::kNota79StoragePath)) {
                 return "the document was not removed: " + error->text();
             }
             auto utils = std::dynamic_pointer_cast<MySponsorUtilsViewController>(top());
             if (!utils) return std::string("no utilities page");
             utils->didSelectRow(*utils->tableView(), {0, MySponsorUtilsViewController::Nota79Row});
             world_.advance(kSettleMs);
             return walkCheck(platform::ui::Application::current().alerts().current() != nullptr, "no alert");
         },
         true, false, bea},
        {"sponsor-menu-with-news", "The alert closed, back on the page after \"WITH_SPONSOR_SECTION\" became "
                                   "\"ENABLED\": four rows in three sections, the sponsor news with its badge (two "
                                   "sponsor posts).",
         [this] {
             // Closes the alert that the previous step left open, by its first action, before the
             // stack is touched.
             if (auto alert = platform::ui::Application::current().alerts().current()) alert->tapAction(0);
             // The constant is stored before the return to the page, so the page appears again
             // with the new value in place. A problem is kept and answered only after the
             // navigation has been done.
             std::string problem = write("constants/WITH_SPONSOR_SECTION",
                                         {{"details", {{"constantId", "WITH_SPONSOR_SECTION"}, {"value", "ENABLED"}}}});
             screens_->stack->popToRoot(false);
             world_.advance(kSettleMs);
             if (!problem.empty()) return problem;
             // The news adds a third section with a single row and leaves the first two as they
             // were, so the contacts stay at {1, 1} and the news is at {2, 0}.
             return walkCheck(rowsOf(*screens_->page->tableView()) == std::vector<int>{1, 2, 1},
                              "not four rows in three sections");
         },
         true, false, bea},
        {"sponsor-news", "The sponsor news: the sponsor's two posts newest first, the event under its author's header "
                         "with its title as a row, the tab bar hidden.",
         [this, top] {
             // This row exists only since the previous step enabled the news section.
             openRow(2, 0);
             auto news = std::dynamic_pointer_cast<MySponsorNewsViewController>(top());
             // Three posts by the same author are stored by now, but the notice written earlier
             // belongs to "board", so only the event and the kit count.
             return walkCheck(news && news->toShow().size() == 2, "not the two sponsor posts");
         },
         true, false, bea},
        {"sponsor-contacts", "Back, then the contacts: the deployment's address and site (no constants stored), each "
                             "under its header with its disclosure mark.",
         [this, top] {
             // openRow() selects on the sponsor page, so the news page is taken off the stack
             // first.
             screens_->stack->popToRoot(false);
             world_.drain();
             openRow(1, 1);
             return walkCheck(std::dynamic_pointer_cast<MySponsorContactsViewController>(top()) != nullptr,
                              "no contacts page");
         },
         true, false, bea},
        {"sponsor-mail-composer", "The address row: the mail composer with the address as its only recipient, the "
                                  "window tinted black.",
         [this, top] {
             auto contacts = std::dynamic_pointer_cast<MySponsorContactsViewController>(top());
             // Has to be read before the row is chosen, because opening the composer changes the
             // window's tint; the next step compares with this value after the cancel.
             tintBeforeMail_ = platform::ui::Application::current().mainWindow()->tintColor();
             // In this table the constant is the section and the row is 0, the reverse of the
             // utilities page, where the section is 0 and the constant is the row.
             contacts->didSelectRow(*contacts->tableView(), {MySponsorContactsViewController::EmailRow, 0});
             world_.advance(kSettleMs);
             auto composer = std::dynamic_pointer_cast<platform::ui::MailComposeViewController>(
                 screens_->root->presentedViewController());
             // The whole list is compared, so a second recipient would fail the check just as a
             // missing one does.
             return walkCheck(
                 composer && composer->toRecipients() == std::vector<std::string>{SponsorDeployment::kContactEmail},
                 "no composer to the contact address");
         },
         true, false, bea},
        {"sponsor-website", "The mail cancelled (the window's tint as before it), then the site row: the site's "
                            "page loaded in the in-app web page, titled without its scheme.",
         [this, top] {
             auto composer = std::dynamic_pointer_cast<platform::ui::MailComposeViewController>(
                 screens_->root->presentedViewController());
             if (!composer) return std::string("no composer to cancel");
             composer->userFinishes(platform::ui::MailComposeResult::Cancelled);
             world_.advance(kSettleMs);
             // Checked after the cancel has settled and before the site row is chosen, so the web
             // page cannot influence the colour compared.
             if (platform::ui::Application::current().mainWindow()->tintColor() != tintBeforeMail_) {
                 return std::string("the tint is not the one before the composer");
             }
             auto contacts = std::dynamic_pointer_cast<MySponsorContactsViewController>(top());
             if (!contacts) return std::string("no contacts page");
             contacts->didSelectRow(*contacts->tableView(), {MySponsorContactsViewController::WebsiteRow, 0});
             world_.advance(kSettleMs);
             return finishWebPageLoading(top());
         },
         true, false, bea},
    };
}

}  // namespace tandivo::app
