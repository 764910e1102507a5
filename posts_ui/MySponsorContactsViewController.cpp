/*
 * Shows two table sections of one row each, an e-mail address and a web site, and acts on the one
 * tapped. Both values come from constantOr() at the moment they are needed, so nothing is cached
 * between drawing a row and tapping it. An e-mail tap runs sendEmail(), which saves the window
 * tint and presents the composer; didFinish() later restores the tint and closes it, so the two
 * must stay paired.
 */
#include "posts_ui/MySponsorContactsViewController.h"

#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/mail_compose_view_controller.h"
#include "platform/ui/window.h"
#include "posts_ui/SponsorDeployment.h"
#include "shell/MyAppDelegate.h"
#include "shell/ViewAdditions.h"

namespace tandivo {
namespace {

// The constant's value, or fallback when it is not stored or is empty or "null".
std::string constantOr(const std::string& constantId, const std::string& fallback) {
    // A missing manager is treated like a missing constant, so callers get the fallback in both
    // cases.
    const auto constants = MyTandivo::dataManager().constantsManager();
    const auto constant = constants ? constants->getConstant(constantId) : std::nullopt;
    if (!constant || MyTD_Utils::isStringEmptyOrNull(constant->details.value)) return fallback;
    return constant->details.value;
}

// Searches again from the place just erased, because the next match may now begin there. part must
// not be empty: an empty one matches without erasing anything and the loop would not end.
void removeEvery(std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

MySponsorContactsViewController::MySponsorContactsViewController()
    : SponsorLinksScreen("strlocSponsor_Contacts", "contactsTable") {}

std::string MySponsorContactsViewController::getContactEmail() {
    return constantOr("CONTACTS_EMAIL", SponsorDeployment::kContactEmail);
}

std::string MySponsorContactsViewController::getContactWebsite() {
    return constantOr("CONTACTS_WEBSITE", SponsorDeployment::kContactWebsite);
}

// Only the scheme is dropped; the path and any trailing slash stay. The result is for display, not
// for loading.
std::string MySponsorContactsViewController::websiteShown(const std::string& address) {
    std::string shown = address;
    removeEvery(shown, "https://");
    removeEvery(shown, "http://");
    return shown;
}

std::shared_ptr<platform::ui::TableViewCell> MySponsorContactsViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    return linkRow(table, indexPath.section == EmailRow ? getContactEmail() : websiteShown(getContactWebsite()));
}

std::optional<std::string> MySponsorContactsViewController::titleForHeader(platform::ui::TableView&, int section) {
    return platform::localizedString(section == EmailRow ? "strlocSponsor_Contacts_Msg"
                                                         : "strlocSponsor_Contacts_ExtraInfo");
}

void MySponsorContactsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    if (indexPath.section == EmailRow) return sendEmail(getContactEmail());
    // Read once, so the page opened and its title come from the same value. The full address is
    // passed for loading and the shortened one as the title.
    const std::string website = getContactWebsite();
    openWebPage(website, websiteShown(website));
}

void MySponsorContactsViewController::sendEmail(const std::string& address) {
    platform::assertMainQueue("MySponsorContactsViewController::sendEmail");
    // The composer refuses to show on such a Device: say so rather than leave the tap unanswered.
    if (!platform::ui::MailComposeViewController::canSendMail()) {
        ViewAdditions::alertWithTitle(platform::localizedString("strlocAlertErrorTitle"),
                                      platform::localizedString("strlocSponsor_Contacts_NoMail"));
        return;
    }
    auto composer = create<platform::ui::MailComposeViewController>();
    composer->setMailComposeDelegate(
        std::weak_ptr<platform::ui::MailComposeDelegate>(std::static_pointer_cast<MySponsorContactsViewController>(
            shared_from_this())));
    composer->setToRecipients({address});
    // Saved before resetWindowColor() changes it; the other way round, didFinish() would restore
    // the composer's tint.
    if (auto window = platform::ui::Application::current().mainWindow()) tintBeforeComposer_ = window->tintColor();
    MyAppDelegate::instance()->resetWindowColor();
    present(composer, true);
}

// The result and error are ignored: sent, cancelled or failed, the composer closes the same way.
void MySponsorContactsViewController::didFinish(platform::ui::MailComposeViewController& composer,
                                                platform::ui::MailComposeResult, const platform::OptionalError&) {
    auto window = platform::ui::Application::current().mainWindow();
    if (window && tintBeforeComposer_) window->setTintColor(*tintBeforeComposer_);
    else MyAppDelegate::instance()->setWindowColor();
    // Cleared so that a later composer cannot be closed with a tint saved for this one.
    tintBeforeComposer_.reset();
    composer.dismiss(true);
}

}  // namespace tandivo
