// The page container: swipes that ask the data source for the page before or after, one transition per
// page change with the lifecycle in order, only the page on screen kept, the dots of its indicator, and
// changes made off screen.
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/page_control.h"
#include "platform/ui/page_view_controller.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Pages "P0" .. "P<count - 1>", made anew at every question and kept by nobody here.
class NumberedPages : public PageViewControllerDataSource {
public:
    NumberedPages(int count, std::shared_ptr<LifecycleLog> log) : count_(count), log_(std::move(log)) {}

    // The label names the page in the log, and the same text becomes its title, from which
    // indexOf() later reads the number back. A title without the one-letter prefix would break
    // that.
    std::shared_ptr<ViewController> make(int index) {
        auto page = ViewController::create<RecordingScreen>("P" + std::to_string(index), log_);
        page->setTitle(page->label());
        return page;
    }
    // The question is noted before it is answered, so a swipe that finds no page still leaves its
    // entry in the list.
    std::shared_ptr<ViewController> pageBefore(PageViewController&, ViewController& page) override {
        questions.push_back("before " + page.title());
        const int index = indexOf(page);
        return index > 0 ? make(index - 1) : nullptr;
    }
    // With a count of 3, P1 gets a new P2, while for P2 the test 3 < 3 fails and the answer is
    // nullptr.
    std::shared_ptr<ViewController> pageAfter(PageViewController&, ViewController& page) override {
        questions.push_back("after " + page.title());
        const int index = indexOf(page);
        return index + 1 < count_ ? make(index + 1) : nullptr;
    }
    int presentationCount(PageViewController&) override { return dots; }
    // The index comes from the page on show; a container that has no page yet answers 0.
    int presentationIndex(PageViewController& container) override {
        return container.currentPage() ? indexOf(*container.currentPage()) : 0;
    }

    // Kept apart from count_, so a test can have three pages and still ask for no indicator.
    int dots = 0;
    std::vector<std::string> questions;

private:
    // "P12" loses its first letter and gives 12.
    static int indexOf(ViewController& page) { return std::stoi(page.title().substr(1)); }

    int count_;
    std::shared_ptr<LifecycleLog> log_;
};

class PageContainerTest : public ScreenTest {
public:
    // A container of count pages showing P0, installed as the root.
    void showPages(int count, int dots = 0) {
        // The data source and its dots are in place before the container can ask for them, and P0
        // goes in without animation before the container is installed.
        source = std::make_shared<NumberedPages>(count, log);
        source->dots = dots;
        onMain([&] {
            container = ViewController::create<PageViewController>();
            container->setDataSource(source);
            container->setPage(source->make(0), false);
        });
        install(container);
        // Whatever was asked during the set-up is dropped, so a test sees only the questions of
        // its own swipes.
        source->questions.clear();
    }
    std::string shown() {
        std::string title;
        onMain([&] { title = container->currentPage() ? container->currentPage()->title() : "none"; });
        return title;
    }

    std::shared_ptr<NumberedPages> source;
    std::shared_ptr<PageViewController> container;
};

TEST_F(PageContainerTest, ASwipeChangesToTheNeighbourAsOneTransitionAndKeepsOnlyThePageShown) {
    showPages(3);
    // Held weakly: a shared pointer here would itself keep P0 alive and make the expired() check
    // below fail.
    std::weak_ptr<ViewController> first;
    onMain([&] { first = container->currentPage(); });

    ASSERT_TRUE(robot.swipePage(container));
    EXPECT_EQ(source->questions, (std::vector<std::string>{"after P0"}));
    // The whole list is compared, so a repeated or missing event fails too. The old page begins to
    // leave before the new one loads, and its didDisappear comes before the new page's didAppear.
    EXPECT_EQ(log->takeWithoutLayout(),
              (std::vector<std::string>{"P0.willDisappear", "P1.load", "P1.willAppear", "P0.didDisappear", "P1.didAppear"}));
    EXPECT_EQ(shown(), "P1");
    EXPECT_TRUE(first.expired()) << "the page that went is kept by nobody";
    onMain([&] {
        EXPECT_EQ(container->children().size(), 1u);
        EXPECT_EQ(container->currentPage()->view()->frame(), container->view()->bounds()) << "the page fills the container";
    });

    ASSERT_TRUE(robot.swipePage(container));
    EXPECT_EQ(shown(), "P2");
    // This swipe changes nothing, yet it does ask, which is why "after P2" stands in the list at
    // the end.
    EXPECT_FALSE(robot.swipePage(container)) << "no page after the last";
    EXPECT_EQ(shown(), "P2");
    // Empties the log of the change to P2, so the next comparison starts at P2.willDisappear.
    log->take();

    // The false turns the swipe backwards. P1 loads a second time because the first P1 was let go
    // and make() builds a new one.
    ASSERT_TRUE(robot.swipePage(container, false));
    EXPECT_EQ(shown(), "P1");
    EXPECT_EQ(log->takeWithoutLayout(),
              (std::vector<std::string>{"P2.willDisappear", "P1.load", "P1.willAppear", "P2.didDisappear", "P1.didAppear"}));
    ASSERT_TRUE(robot.swipePage(container, false));
    EXPECT_FALSE(robot.swipePage(container, false)) << "no page before the first";
    EXPECT_EQ(shown(), "P0");
    // Six swipes give six questions: four that changed the page and one refused at each end.
    EXPECT_EQ(source->questions,
              (std::vector<std::string>{"after P0", "after P1", "after P2", "before P2", "before P1", "before P0"}));
}

TEST_F(PageContainerTest, ASecondSwipeDuringAPageChangeIsIgnored) {
    showPages(3);
    // Both swipes run in one block on the main thread, so the second arrives before drain() can
    // let the first page change finish.
    onMain([&] {
        EXPECT_TRUE(container->userSwipes(PageViewController::Direction::Forward));
        EXPECT_FALSE(container->userSwipes(PageViewController::Direction::Forward));
    });
    robot.drain();
    EXPECT_EQ(shown(), "P1");
    // The ignored swipe does not even reach the data source.
    EXPECT_EQ(source->questions, (std::vector<std::string>{"after P0"}));
}

TEST_F(PageContainerTest, TheDotsShowTheDataSourcesCountAndNoneForZero) {
    showPages(3, 3);
    // Moves to P1, so that the current dot is the middle one, index 1.
    ASSERT_TRUE(robot.swipePage(container));
    auto dots = robot.find<PageControl>("pageControl");
    ASSERT_TRUE(dots);
    onMain([&] {
        EXPECT_FALSE(dots->hidden());
        EXPECT_EQ(dots->numberOfPages(), 3);
        EXPECT_EQ(dots->currentPage(), 1);
        EXPECT_DOUBLE_EQ(dots->frame().maxY(), container->view()->bounds().height());
    });
    // The middle dot of three, solid, at the bottom centre of the screen (2 pixels a point).
    const auto picture = robot.picture("page-container-dots");
    // The middle of the indicator strip, counted up from the bottom of a 667-point screen. Pixel
    // 375 is the horizontal centre, 187.5 × 2.
    const double y = 667 - PageViewController::kIndicatorHeight / 2;
    EXPECT_EQ(picture.pixel(375, static_cast<int>(y * 2)).r, 0x55) << "the current dot";
    // One dot and one gap to the left of the centre lies the dot of P0.
    EXPECT_GT(picture.pixel(static_cast<int>((187.5 - PageControl::kDotSize - PageControl::kDotSpacing) * 2),
                            static_cast<int>(y * 2)).r,
              0x55)
        << "a dot of another page is lighter";

    // This builds a new container and source, so the page control has to be looked up again.
    showPages(3, 0);
    dots = robot.find<PageControl>("pageControl");
    ASSERT_TRUE(dots);
    onMain([&] { EXPECT_TRUE(dots->hidden()) << "no dots for a count of 0"; });
}

TEST_F(PageContainerTest, OffScreenAPageIsPutInPlaceAtOnceAndAppearsWithTheContainer) {
    source = std::make_shared<NumberedPages>(2, log);
    onMain([&] {
        container = ViewController::create<PageViewController>();
        container->setDataSource(source);
        // Loads the container's view while it is in no window, so pages can be put into it without
        // being on screen.
        container->view();
        container->setPage(source->make(1), false);
        EXPECT_EQ(container->currentPage()->title(), "P1");
        EXPECT_TRUE(container->currentPage()->view()->isDescendantOf(*container->view()));
        container->setPage(source->make(0), false);
        EXPECT_EQ(container->children().size(), 1u) << "the page replaced is let go";
    });
    EXPECT_EQ(log->takeWithoutLayout(), (std::vector<std::string>{"P1.load", "P0.load"})) << "nothing appears off screen";
    // Only now does the container come on screen, and only P0 appears: P1 was replaced before and
    // leaves no events.
    onMain([&] { application().mainWindow()->setRootViewController(container); });
    robot.drain();
    EXPECT_EQ(log->takeWithoutLayout(), (std::vector<std::string>{"P0.willAppear", "P0.didAppear"}));
}

}  // namespace
}  // namespace tandivo::test
