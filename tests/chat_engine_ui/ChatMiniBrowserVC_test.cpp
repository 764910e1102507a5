// The mini browser: the first request (trimmed address, credentials to https only), web addresses only,
// the loading indicator, the network alert and the address sheet.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatMiniBrowserVC.h"
#include "platform/foundation/log.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using tandivo::chat::ChatMiniBrowserVC;

// These tests put a browser on the window as the root of a navigation controller and judge it from
// outside: by the requests its web view recorded, the identifier of its right navigation item, its
// spinner and the alert on screen. No real page is fetched, so a load stays pending until a test
// finishes or fails it by hand. Objects of the interface are changed on the main thread through
// onMain, and the robot is drained before results are read.
class ChatMiniBrowserTest : public UiTest {
protected:
    // The address and credentials are set before the browser becomes part of the window, so they
    // are in place by the time it is shown. The drain then lets the work queued by showing it run,
    // and callers can check requests and alerts at once. A second call replaces the root, so a
    // loop gets a fresh browser per round.
    std::shared_ptr<ChatMiniBrowserVC> open(const std::string& address, const std::string& user = "",
                                            const std::string& password = "") {
        std::shared_ptr<ChatMiniBrowserVC> browser;
        onMain([&] {
            browser = platform::ui::ViewController::create<ChatMiniBrowserVC>();
            browser->urlPage = address;
            browser->username = user;
            browser->password = password;
            browser->titlePage = "";
            application().mainWindow()->setRootViewController(
                platform::ui::ViewController::create<platform::ui::NavigationController>(browser));
        });
        robot.drain();
        return browser;
    }
    // Gives an empty string when there is no right item, so a missing button fails the comparison
    // instead of indexing an empty list.
    static std::string rightItem(ChatMiniBrowserVC& browser) {
        const auto& items = browser.navigationItem().rightItems();
        return items.empty() ? "" : items[0].identifier;
    }
};

TEST_F(ChatMiniBrowserTest, TheTrimmedAddressLoadsWithCredentialsOnlyWhenBothAreGivenAndTheAddressIsHttps) {
    struct Case {
        std::string address, user, password;
        std::string loaded;
        // No value means the header must be absent, which is not the same as present and empty.
        std::optional<std::string> authorization;
    };
    // The second row is the one that expects a header: https with both user and password. The next
    // two rows leave out one of them, and the last keeps both but changes the scheme to http.
    const std::vector<Case> cases = {
        {" \n https://example.org/a \t\n", "", "", "https://example.org/a", std::nullopt},
        {"https://example.org/a", "ana", "s3cret", "https://example.org/a", "Basic YW5hOnMzY3JldA=="},
        {"https://example.org/a", "ana", "", "https://example.org/a", std::nullopt},
        {"https://example.org/a", "", "s3cret", "https://example.org/a", std::nullopt},
        {"http://example.org/a", "ana", "s3cret", "http://example.org/a", std::nullopt},
    };
    for (const auto& each : cases) {
        // Created before the browser opens, and anew for each row, so the password check further
        // down covers the whole load of that row.
        platform::LogCapture log;
        auto browser = open(each.address, each.user, each.password);
        // An assertion rather than an expectation, because the next line takes element 0.
        ASSERT_EQ(browser->webView()->requests().size(), 1u) << each.address;
        const auto& request = browser->webView()->requests()[0];
        EXPECT_EQ(request.address, each.loaded);
        const auto header = request.headers.find("Authorization");
        EXPECT_EQ(header == request.headers.end() ? std::nullopt : std::optional(header->second), each.authorization)
            << each.address << " " << each.user << ":" << each.password;
        EXPECT_FALSE(log.contains("s3cret"));
        // Nothing has finished the load, so the browser must still be in its loading state here.
        EXPECT_EQ(rightItem(*browser), "loadingIndicator");
        EXPECT_TRUE(browser->activityIndicator()->animating());
    }
}

TEST_F(ChatMiniBrowserTest, AnAddressThatIsNoWebAddressLoadsNothingAndShowsTheNetworkAlert) {
    for (const std::string address : {"javascript:alert(1)", "file:///etc/passwd", "chat://room_1", "ftp://a.example/x", ""}) {
        auto browser = open(address);
        EXPECT_TRUE(browser->webView()->requests().empty()) << address;
        auto alert = robot.alert();
        ASSERT_TRUE(alert) << address;
        EXPECT_EQ(alert->title(), "Errore di rete");
        EXPECT_EQ(rightItem(*browser), "refreshButton");
        // The alert is closed before the next round, so the alert found there belongs to the next
        // address and is not left over from this one.
        ASSERT_TRUE(robot.tapAlertButton("OK"));
    }
}

TEST_F(ChatMiniBrowserTest, LoadsShowTheSpinnerThenTheSheetButtonAndAFailureTheAlertAndRefresh) {
    auto browser = open("https://example.org/a");
    // The page moves from a to b before it finishes. From here on the sheet, the copy and the
    // external open must all use b, the address reached, not the one requested.
    onMain([&] {
        browser->webView()->redirect("https://example.org/b");
        browser->webView()->finishLoading();
    });
    robot.drain();
    EXPECT_FALSE(browser->activityIndicator()->animating());
    EXPECT_EQ(rightItem(*browser), "forwardButton");

    ASSERT_TRUE(robot.tap("forwardButton"));
    auto sheet = robot.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "https://example.org/b");
    robot.picture("chat-browser-sheet");
    // Cancelling comes first because the pasteboard and the list of opened addresses are still
    // empty; after the copy and open steps below, these checks could no longer show that
    // cancelling does nothing.
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));
    onMain([&] { EXPECT_FALSE(platform::ui::Pasteboard::general().string()); });
    EXPECT_TRUE(application().openedURLs().empty());
    ASSERT_TRUE(robot.tap("forwardButton"));
    ASSERT_TRUE(robot.tapAlertButton("Copia indirizzo"));
    onMain([&] { EXPECT_EQ(platform::ui::Pasteboard::general().string(), "https://example.org/b"); });
    ASSERT_TRUE(robot.tap("forwardButton"));
    ASSERT_TRUE(robot.tapAlertButton("Apri nel browser"));
    // Comparing the whole list also shows that the address was opened exactly once, and that
    // copying opened nothing.
    EXPECT_EQ(application().openedURLs(), std::vector<std::string>{"https://example.org/b"});

    ASSERT_TRUE(robot.tap("reloadPage"));
    EXPECT_EQ(rightItem(*browser), "loadingIndicator");
    // The failure follows a page that had already loaded, which is what lets the last check show
    // that b stays the current address after a failed reload.
    onMain([&] { browser->webView()->failLoading(platform::Error("offline")); });
    robot.drain();
    EXPECT_EQ(rightItem(*browser), "refreshButton");
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Impossibile caricare la pagina. Controlla la connessione e riprova.");
    robot.picture("chat-browser-network-alert");
    ASSERT_TRUE(robot.tapAlertButton("OK"));
    EXPECT_EQ(browser->webView()->currentAddress(), "https://example.org/b") << "the page stays as it was";
}

}  // namespace
}  // namespace tandivo::test
