// The web page stand-in's requests: headers recorded but never dumped, reload, back, and the current
// request after a redirect or a followed link, with start, finish and fail told to the delegate.
#include <gtest/gtest.h>

#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Writes the three callbacks into one list of strings, so a single comparison checks their order
// as well as their content. A finish or fail carries no address and belongs to the latest start
// before it.
class PageLog : public WebViewDelegate {
public:
    void didStartLoad(WebView&, const std::string& address) override { events.push_back("start " + address); }
    void didFinishLoad(WebView&) override { events.push_back("finish"); }
    void didFailLoad(WebView&, const platform::Error& error) override { events.push_back("fail " + error.description); }
    std::vector<std::string> events;
};

class WebViewTest : public UiTest {
public:
    void SetUp() override {
        onMain([&] {
            auto screen = ViewController::create<ViewController>();
            page->setIdentifier("page");
            page->setFrame({0, 0, 375, 600});
            // The delegate is set before any test loads a page, so the very first start is in the
            // log.
            page->setDelegate(log);
            screen->view()->addSubview(page);
            application().mainWindow()->setRootViewController(screen);
        });
        robot.drain();
    }

    std::shared_ptr<WebView> page = std::make_shared<WebView>();
    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
    const WebRequest signedIn{"https://news.example.org/feed", {{"Authorization", "Bearer s3cret-token"}}};
};

TEST_F(WebViewTest, ARequestsHeadersAreRecordedButNeverDumped) {
    onMain([&] { EXPECT_TRUE(page->load(signedIn)); });
    ASSERT_EQ(page->requests().size(), 1u);
    EXPECT_EQ(page->requests()[0].headers.at("Authorization"), "Bearer s3cret-token");
    // The dump must show the address, which proves the page is in it, and then neither the
    // header's name nor its value. Searching for "s3cret" alone also catches a token that was only
    // cut short.
    const std::string dump = robot.dump();
    EXPECT_NE(dump.find("https://news.example.org/feed"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("s3cret"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Authorization"), std::string::npos) << dump;
}

TEST_F(WebViewTest, ReloadBackAndTheAddressAfterARedirectAndAFollowedLink) {
    onMain([&] {
        page->load(signedIn);
        // A redirect changes the address of the current page and adds no page to go back to, so
        // canGoBack stays false. It also tells the delegate nothing: the log has one start, for
        // the address first asked for, and then the finish.
        page->redirect("https://news.example.org/feed/today");
        page->finishLoading();
        EXPECT_EQ(page->currentAddress(), "https://news.example.org/feed/today");
        EXPECT_EQ(page->currentRequest()->headers, signedIn.headers) << "the redirected request keeps its headers";
        EXPECT_FALSE(page->canGoBack());

        EXPECT_TRUE(page->followLink("https://news.example.org/story/7"));
        // A failed page stays the current one, so the reload below asks for story/7 again and
        // gives it a second start.
        page->failLoading({"net", 1, "offline"});
        EXPECT_TRUE(page->currentRequest()->headers.empty()) << "a link carries no credentials of its own";
        EXPECT_TRUE(page->reload());
        page->finishLoading();
        EXPECT_TRUE(page->canGoBack());
        // Goes back to the address after the redirect, not to the one first loaded, and this is a
        // load of its own with a start and a finish.
        EXPECT_TRUE(page->goBack());
        page->finishLoading();
        EXPECT_EQ(page->currentAddress(), "https://news.example.org/feed/today");
        EXPECT_FALSE(page->canGoBack());
        EXPECT_FALSE(page->goBack());

        // A new page after going back drops the pages that were ahead.
        page->followLink("https://news.example.org/story/9");
        // Story/9 is left while it is still loading, so it has a start in the log but neither
        // finish nor fail.
        EXPECT_TRUE(page->goBack());
        EXPECT_EQ(page->currentAddress(), "https://news.example.org/feed/today");
    });
    // Of the error only the description is logged, so "offline" appears without its domain and
    // code. The last two starts have no finish because nothing ends those loads.
    EXPECT_EQ(log->events, (std::vector<std::string>{
                               "start https://news.example.org/feed",
                               "finish",
                               "start https://news.example.org/story/7",
                               "fail offline",
                               "start https://news.example.org/story/7",
                               "finish",
                               "start https://news.example.org/feed/today",
                               "finish",
                               "start https://news.example.org/story/9",
                               "start https://news.example.org/feed/today",
                           }));
}

TEST_F(WebViewTest, NothingToReloadOrRedirectBeforeAnyLoad) {
    // Without a current page reload answers false, redirect does not create one, and the refused
    // link starts nothing, so the delegate hears of none of the three.
    onMain([&] {
        EXPECT_FALSE(page->reload());
        page->redirect("https://elsewhere.example.org");
        EXPECT_FALSE(page->currentAddress());
        EXPECT_FALSE(page->followLink("not an address"));
    });
    EXPECT_TRUE(log->events.empty());
}

}  // namespace
}  // namespace tandivo::test
