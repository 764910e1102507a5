// The sponsor contacts and utilities, opened from B's sponsor page: the contact constants and their
// defaults, the site row and its page, the mail composer and the window tint around it (or the alert on a
// Device without mail), the utility pages, and the "Nota 79" document from the file storage or the alert
// when it cannot be had.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/mail_compose_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "posts_ui/MySponsorContactsViewController.h"
#include "posts_ui/MySponsorUtilsViewController.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyWebViewViewController.h"
#include "tests/support/pdf_maker.h"
#include "tests/posts_ui/sponsor_fixture.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using platform::ui::Color;
using Addresses = std::vector<std::string>;

// Opens the sponsor contacts and utilities from B's sponsor menu and checks what their rows show
// and lead to. The constants or the document a test depends on are stored first, and the page is
// opened after that through openContacts() or openUtils(), which show the sponsor page anew on
// every call. Rows are then tapped, and the helpers below read what came of it: the row's text,
// the window's tint, what the navigation stack presents and whether the progress overlay is up.
class SponsorLinksTest : public SponsorPageTest {
protected:
    // Starts from a newly shown sponsor page, so a test may call it on every pass of a loop and
    // get a page opened after the constants it has just stored. Section 1, row 1 is the contacts
    // row. Callers assert the pointer before they use it.
    std::shared_ptr<MySponsorContactsViewController> openContacts() {
        showSponsorOnB();
        return openMenuRow<MySponsorContactsViewController>({1, 1});
    }
    std::shared_ptr<MySponsorUtilsViewController> openUtils() {
        showSponsorOnB();
        return openMenuRow<MySponsorUtilsViewController>({0, 0});
    }
    // A row that is missing or of another cell type gives a placeholder text instead of a null
    // dereference, so the comparison in the test fails with a readable message.
    std::string rowText(const std::shared_ptr<platform::ui::TableView>& table, platform::ui::IndexPath indexPath) {
        auto cell = RowFinder(robot(), table, indexPath).cell<AutoSingleLabelTableViewCell>();
        return cell ? cell->myLabel()->text() : "(no label row)";
    }
    // Reads the tint of the main window, not of a page, because the composer tests compare the
    // window before, during and after. The lambda has no result, so the value leaves through the
    // captured local.
    Color tint() {
        Color color;
        robot().onMain([&] { color = robot().application().mainWindow()->tintColor(); });
        return color;
    }
    // What the sponsor stack presents now, if anything.
    std::shared_ptr<platform::ui::ViewController> presentedOverStack() {
        // Asks the navigation controller rather than the page on top of it. Null means nothing is
        // presented, which the tests check with EXPECT_FALSE.
        std::shared_ptr<platform::ui::ViewController> over;
        robot().onMain([&] { over = navigation->presentedViewController(); });
        return over;
    }
    bool overlayShows(const std::shared_ptr<MySponsorUtilsViewController>& utils) {
        return overlayVisible(robot(), utils->progressOverlay());
    }
};

// Three unusable values lead to the same default and one real address passes unchanged. The pages'
// title, headers and disclosure arrows must be the same in all four cases.
TEST_F(SponsorLinksTest, TheAddressIsTheConstantUnlessMissingEmptyOrNull) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::string shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, SponsorDeployment::kContactEmail},
        {"empty", "", SponsorDeployment::kContactEmail},
        {"null in capitals", "NULL", SponsorDeployment::kContactEmail},
        {"an address", "info@sponsor.example", "info@sponsor.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests whether there is a value, not whether it has text: the "empty" case does store an
        // empty constant, while "missing" removes the constant altogether.
        if (c.value) sponsorConstant("CONTACTS_EMAIL", *c.value);
        else dropConstant("CONTACTS_EMAIL");
        auto contacts = openContacts();
        ASSERT_TRUE(contacts);
        auto table = contacts->tableView();
        EXPECT_EQ(rowText(table, {0, 0}), c.shown);
        robot().onMain([&] {
            EXPECT_EQ(contacts->pageTitle(), localizedString("strlocSponsor_Contacts"));
            // ASSERT leaves only this lambda, which is enough to keep the row counts below from
            // asking for a section that does not exist.
            ASSERT_EQ(table->numberOfSections(), 2);
            EXPECT_EQ(table->numberOfRows(0), 1);
            EXPECT_EQ(table->numberOfRows(1), 1);
            EXPECT_EQ(contacts->titleForHeader(*table, 0), localizedString("strlocSponsor_Contacts_Msg"));
            EXPECT_EQ(contacts->titleForHeader(*table, 1), localizedString("strlocSponsor_Contacts_ExtraInfo"));
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(table->cellForRow({s, 0})->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
            }
        });
    }
    snapshot("sponsor-contacts.png");
}

TEST_F(SponsorLinksTest, TheSiteRowDropsEverySchemeButItsPageGetsTheWholeAddress) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::string shown;
        Addresses loaded;
    };
    const Case cases[] = {
        {"missing: the deployment's", std::nullopt, "www.tandivo.example", {SponsorDeployment::kContactWebsite}},
        {"schemes anywhere", "https://a.example/http://b", "a.example/b", {"https://a.example/http://b"}},
        {"not an address", "x https://a.example/http://b", "x a.example/b", {}},
        {"a script", "javascript:alert(1)", "javascript:alert(1)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) sponsorConstant("CONTACTS_WEBSITE", *c.value);
        else dropConstant("CONTACTS_WEBSITE");
        auto contacts = openContacts();
        ASSERT_TRUE(contacts);
        EXPECT_EQ(rowText(contacts->tableView(), {1, 0}), c.shown);
        ASSERT_TRUE(robot().tapRow(contacts->tableView(), {1, 0}));
        auto page = shown<MyWebViewViewController>();
        ASSERT_TRUE(page);
        robot().onMain([&] {
            // The page is titled with the shortened text of the row, not with the address it
            // loads.
            EXPECT_EQ(robot().find<platform::ui::Label>("titlePage")->text(), c.shown);
            EXPECT_EQ(page->webViewNew()->loadedAddresses(), c.loaded);
        });
        // The page's own button is tapped, as the navigation bar is hidden while it shows.
        ASSERT_TRUE(robot().tap("backButton"));
        robot().onMain([&] { EXPECT_FALSE(navigation->navigationBarHidden()) << "the page hid it; back shows it"; });
    }
}

// The composer closed, the tint is the one before it again, not white: the light bar's back button stays
// readable.
TEST_F(SponsorLinksTest, TheComposerGetsTheOneAddressUnderABlackTintAndTheFormerTintAfterWhateverTheResult) {
    // Stored once before the loop, as the address stays the same and only the composer's result
    // changes.
    sponsorConstant("CONTACTS_EMAIL", "info@sponsor.example");
    for (const auto result : {platform::ui::MailComposeResult::Sent, platform::ui::MailComposeResult::Cancelled,
                              platform::ui::MailComposeResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(result));
        auto contacts = openContacts();
        ASSERT_TRUE(contacts);
        const Color before = tint();
        // Without this the last tint check would prove little: if the tint were white from the
        // start, a composer that left it white would pass too.
        ASSERT_NE(before, Color::white());
        ASSERT_TRUE(robot().tapRow(contacts->tableView(), {0, 0}));
        auto composer = robot().mailComposer();
        ASSERT_TRUE(composer);
        robot().onMain([&] { EXPECT_EQ(composer->toRecipients(), Addresses{"info@sponsor.example"}); });
        // Read while the composer is still up; the tint has to change back only once it has
        // finished.
        EXPECT_EQ(tint(), Color::black());
        if (result == platform::ui::MailComposeResult::Sent) snapshot("sponsor-mail-composer.png");
        ASSERT_TRUE(robot().finishMail(result));
        EXPECT_FALSE(presentedOverStack());
        EXPECT_EQ(tint(), before);
        // The window's tint alone is not enough: the page's own view must also have the former
        // colour again.
        robot().onMain([&] { EXPECT_EQ(contacts->view()->tintColor(), before) << "what its bar draws with"; });
    }
}

// The alert replaces the composer, and the tint must end as it began, since no composer will close
// later to put it back.
TEST_F(SponsorLinksTest, ADeviceThatCannotSendMailGetsTheAlertAndNoComposer) {
    auto contacts = openContacts();
    ASSERT_TRUE(contacts);
    const Color before = tint();
    // Switched off after the page is open and before the tap, so the alert shows that the ability
    // is looked up no earlier than that, not remembered from the opening.
    robot().onMain([&] { robot().application().setCanSendMail(false); });
    ASSERT_TRUE(robot().tapRow(contacts->tableView(), {0, 0}));
    EXPECT_EQ(alertShown(),
              localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocSponsor_Contacts_NoMail"));
    EXPECT_FALSE(presentedOverStack());
    EXPECT_EQ(tint(), before);
}

// Covers the two rows that lead to web pages; of the third, "Nota 79", only the text is checked
// here. The utilities are opened once, and the back button returns to the same list for the second
// row.
TEST_F(SponsorLinksTest, TheTwoPagesOpenUnderTheirTitles) {
    auto utils = openUtils();
    ASSERT_TRUE(utils);
    EXPECT_EQ(rowText(utils->tableView(), {0, 2}), "Nota 79");
    robot().onMain([&] { EXPECT_EQ(utils->pageTitle(), localizedString("strlocSponsor_Utils")); });
    snapshot("sponsor-utils.png");
    struct Case {
        int row;
        std::string title;
        std::string address;
    };
    const Case cases[] = {
        {0, "DAS 28", SponsorDeployment::kDas28Url},
        {1, SponsorDeployment::kToolsSiteTitle, SponsorDeployment::kToolsSiteUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(rowText(utils->tableView(), {0, c.row}), c.title);
        ASSERT_TRUE(robot().tapRow(utils->tableView(), {0, c.row}));
        auto page = shown<MyWebViewViewController>();
        ASSERT_TRUE(page);
        robot().onMain([&] {
            EXPECT_EQ(robot().find<platform::ui::Label>("titlePage")->text(), c.title);
            EXPECT_EQ(page->webViewNew()->loadedAddresses(), Addresses{c.address});
        });
        ASSERT_TRUE(robot().tap("backButton"));
    }
}

// Follows the document from the tap to the reader, with the overlay up only in between.
TEST_F(SponsorLinksTest, TheDocumentComesFromTheStorageUnderTheOverlayIntoTheReader) {
    storeNota79(makePdf({"", ""}));
    auto utils = openUtils();
    ASSERT_TRUE(utils);
    // The row is selected directly, and the overlay is read before drain() lets the pending work
    // finish. After the drain it would be gone already.
    robot().onMain([&] { utils->didSelectRow(*utils->tableView(), {0, MySponsorUtilsViewController::Nota79Row}); });
    EXPECT_TRUE(overlayShows(utils)) << "while the document comes";
    robot().drain();
    auto viewer = robot().documentViewer();
    ASSERT_TRUE(viewer);
    // Two strings went into makePdf, so two pages show that the reader holds the stored document.
    EXPECT_EQ(viewer->pageCount(), 2);
    EXPECT_FALSE(overlayShows(utils));
    EXPECT_FALSE(robot().alert());
    snapshot("sponsor-nota79-reader.png");
}

// Three different failures must look the same to the member: the connection alert, no reader and
// no overlay left behind.
TEST_F(SponsorLinksTest, ADocumentThatCannotBeHadShowsTheConnectionAlertAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    auto& storage = world_.world().shared<platform::cloud::StorageServer>();
    const Case cases[] = {
        {"no address set", [&] { world_.world().setSetting(SponsorDeployment::kNota79UrlSetting, ""); }},
        {"removed from the storage",
         [&] {
             storeNota79(makePdf({""}));
             // deleteFile answers an error, so a false result means the file is gone. Were it
             // still there, the case would open the reader instead.
             ASSERT_FALSE(storage.deleteFile(SponsorDeployment::kNota79StoragePath));
         }},
        {"no PDF", [&] { storeNota79("<html>The page you asked for has moved.</html>"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the page opens, so each case has its setting and storage in place by the
        // time the row is tapped.
        c.arrange();
        auto utils = openUtils();
        ASSERT_TRUE(utils);
        ASSERT_TRUE(robot().tapRow(utils->tableView(), {0, MySponsorUtilsViewController::Nota79Row}));
        EXPECT_EQ(alertShown(), localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection"));
        EXPECT_FALSE(presentedOverStack());
        EXPECT_FALSE(overlayShows(utils));
        // Closes the alert so that the next pass starts without it.
        ASSERT_TRUE(robot().tapAlertButton("Ok"));
    }
}

}  // namespace
}  // namespace tandivo::test
