// Addresses in a text view: only http, https, mailto and tel addresses are links; a tap on one asks the
// delegate and a yes opens it through the Application; anything else opens nothing.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/link_detector.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/utf16.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Drops the ranges and keeps the addresses in the order they are found, so a case can compare
// against a plain list of strings; a text without links gives an empty list.
std::vector<std::string> addresses(const std::string& text) {
    std::vector<std::string> found;
    for (const DetectedLink& link : LinkDetector::detect(utf16::fromUtf8(text))) found.push_back(link.address);
    return found;
}

TEST(LinkDetector, FindsOnlyTheFourKindsOfAddress) {
    struct Case {
        const char* text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"see https://example.com/a?b=1.", {"https://example.com/a?b=1"}},
        {"HTTP://EXAMPLE.ORG", {"HTTP://EXAMPLE.ORG"}},
        {"(http://example.com/x)", {"http://example.com/x"}},
        {"write mailto:a@example.com, please", {"mailto:a@example.com"}},
        {"call tel:+39-06-1234!", {"tel:+39-06-1234"}},
        {"two http://a.example and https://b.example", {"http://a.example", "https://b.example"}},
        {"javascript:alert(1)", {}},
        {"javascript:http://example.com", {}},
        {"file:///etc/passwd", {}},
        {"ftp://example.com", {}},
        {"xhttp://example.com", {}},
        {"http:// alone", {}},
        {"mailto:nobody", {}},
        {"tel:call-me", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(addresses(c.text), c.links) << c.text;
}

TEST(LinkDetector, RangesCountUtf16Units) {
    // The emoji lies above U+FFFF, so it takes two UTF-16 units (0 and 1), the space is unit 2 and
    // the address starts at 3 with a length of 19. Counted in UTF-8 bytes the start would be 5, in
    // code points 2.
    const auto links = LinkDetector::detect(utf16::fromUtf8("\U0001F600 https://example.com"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].range, (TextRange{3, 19}));
}

class LinkDelegate : public TextViewDelegate {
public:
    // Read at each question, so a test can switch from yes to no between two taps on the same
    // view.
    bool answer = true;
    std::vector<std::string> asked;
    bool shouldInteractWithURL(TextView&, const std::string& address, TextRange) override {
        // Recorded before the answer is given, so a refused address counts as asked too.
        asked.push_back(address);
        return answer;
    }
};

class TextViewLinksTest : public UiTest {
public:
    static constexpr const char* kText = "Open https://example.com/x or javascript:alert(1) now";

    // Builds the view, its text and its screen in one block on the main queue and drains
    // afterwards, so a test starts from a settled screen. With editable true all else stays the
    // same, which leaves that flag as the one difference between the tests.
    std::shared_ptr<TextView> show(bool editable = false) {
        std::shared_ptr<TextView> view;
        onMain([&] {
            auto screen = ViewController::create<ViewController>();
            view = std::make_shared<TextView>();
            view->setFrame({20, 100, 300, 120});
            view->setEditable(editable);
            view->setDetectsLinks(true);
            view->setText(kText);
            view->setDelegate(delegate);
            screen->view()->addSubview(view);
            application().mainWindow()->setRootViewController(screen);
        });
        robot.drain();
        return view;
    }

    // Taps the middle of the character at a UTF-16 index.
    bool tapCharacter(const std::shared_ptr<TextView>& view, size_t index) {
        // Stays empty when the view has no rectangle for the index, and the function then answers
        // false without tapping. Tests assert on the answer, because "nothing opened" proves
        // something only if the tap really landed. kText is plain ASCII, so an offset from
        // std::string::find is also a UTF-16 index.
        std::optional<Rect> rect;
        onMain([&] { rect = view->characterRect(index); });
        return rect && robot.tapAt(view, rect->center());
    }

    std::vector<std::string> opened() {
        std::vector<std::string> urls;
        // Copies the list out on the main queue, so the test compares its own vector and not the
        // Application's state.
        onMain([&] { urls = application().openedURLs(); });
        return urls;
    }

    std::shared_ptr<LinkDelegate> delegate = std::make_shared<LinkDelegate>();
};

TEST_F(TextViewLinksTest, AnHttpsAddressAsksTheDelegateAndAYesOpensIt) {
    const auto view = show();
    std::vector<DetectedLink> links;
    onMain([&] { links = view->links(); });
    ASSERT_EQ(links.size(), 1u) << "javascript: is plain text";

    ASSERT_TRUE(robot.tapLink(view, "https://example.com/x"));
    EXPECT_EQ(delegate->asked, std::vector<std::string>{"https://example.com/x"});
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.com/x"});
    robot.picture("text_view_https_and_javascript");

    // The second tap has to reach the delegate again, taking asked from 1 to 2, while the opened
    // list stays at 1.
    delegate->answer = false;
    ASSERT_TRUE(robot.tapLink(view, "https://example.com/x"));
    EXPECT_EQ(delegate->asked.size(), 2u);
    EXPECT_EQ(opened().size(), 1u) << "a no opens nothing";
}

TEST_F(TextViewLinksTest, AJavascriptAddressOpensNothing) {
    const auto view = show();
    const size_t javascript = std::string(kText).find("javascript:");
    // "javascript:" has 11 characters, so the two taps land on the "j" of the scheme and on the
    // "a" of "alert", covering both sides of the colon.
    for (size_t index : {javascript, javascript + 11}) {
        ASSERT_TRUE(tapCharacter(view, index));
    }
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_TRUE(opened().empty());
}

TEST_F(TextViewLinksTest, AnEditableViewTakesTheFocusInsteadOfOpening) {
    const auto view = show(true);
    ASSERT_TRUE(tapCharacter(view, std::string(kText).find("https")));
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_TRUE(opened().empty());
    bool focused = false;
    onMain([&] { focused = view->isFirstResponder(); });
    EXPECT_TRUE(focused);
}

TEST_F(TextViewLinksTest, AGivenLayoutsLinksOpenOnlyWhenTheDetectorWouldAndNewTextDropsTheLayout) {
    const auto view = show();
    // "site" is units 0 to 3, "evil" 5 to 8 and the address starts at 10. The ranges below are
    // start and length, so {5, 4} covers exactly "evil".
    StyledText styled("site evil https://example.com/y");
    styled.setLink("https://example.com/site", {0, 4});
    styled.setLink("javascript:alert(1)", {5, 4});
    onMain([&] { view->setTextLayout(RichTextLayout::make(TextContainer({300, TextContainer::kUnbounded}), styled)); });
    std::vector<DetectedLink> links;
    onMain([&] { links = view->links(); });
    // links() lists the javascript: link as well. Being listed therefore does not mean that a tap
    // opens it; that is decided when the tap comes.
    ASSERT_EQ(links.size(), 3u) << "the layout's two links and the address in its text";

    // The indexes fall inside "site", "evil" and the bare address, in that order. All three taps
    // must land, yet only the first and the last add to the opened list.
    for (size_t index : {1, 6, 12}) ASSERT_TRUE(tapCharacter(view, index));
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.com/site", "https://example.com/y"}));

    onMain([&] {
        // Setting text replaces the given layout together with the links set on it, so what
        // remains is the one address detected in kText.
        view->setText(kText);
        links = view->links();
    });
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].address, "https://example.com/x");
}

}  // namespace
}  // namespace tandivo::test
