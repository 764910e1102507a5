#pragma once
// The sponsor contacts: the contact e-mail address and the web site, each read from its remote constant
// at every use ("CONTACTS_EMAIL", "CONTACTS_WEBSITE"; the deployment's own when missing, empty or "null").
// The address row opens the mail composer with it as the only recipient, the window tinted black while
// the composer is up and white once it is done; a Device that cannot send mail gets an alert instead. The
// site row opens the in-app web page, which loads only http and https addresses. Pushed per opening from
// the sponsor page; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/mail_compose_delegate.h"
#include "posts_ui/SponsorLinksScreen.h"

namespace tandivo {

class MySponsorContactsViewController : public SponsorLinksScreen, public platform::ui::MailComposeDelegate {
public:
    enum Section { EmailRow, WebsiteRow, SectionCount };

    MySponsorContactsViewController();

    static std::string getContactEmail();
    static std::string getContactWebsite();
    // The site as its row and its page title show it: every "https://", then every "http://", removed.
    static std::string websiteShown(const std::string& address);

    // Opens the mail composer to address, or tells the member this Device cannot send mail.
    void sendEmail(const std::string& address);
    void didFinish(platform::ui::MailComposeViewController& composer, platform::ui::MailComposeResult result,
                   const platform::OptionalError& error) override;

    int numberOfSections(platform::ui::TableView&) override { return SectionCount; }
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

private:
    // The window's tint while the composer is up is black; closing it gives back the tint it had before,
    // so the bars' buttons stay readable on their light bars.
    std::optional<platform::ui::Color> tintBeforeComposer_;
};

}  // namespace tandivo
