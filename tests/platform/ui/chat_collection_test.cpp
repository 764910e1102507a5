// The chat base over 300 made-up items: item 0 at the bottom above the input panel, cells reused while
// scrolling, the scroll callbacks at both edges, insertions at index sets (and the refused ones), scrolling
// to an item, the panel riding on the keyboard and growing, and turning the Device.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/keyboard.h"
#include "tests/support/ui/any_orientation.h"
#include "tests/support/ui/made_up_chat.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using Edge = UiRobot::ScrollEdge;

constexpr int kItems = 300;
constexpr double kScreenHeight = 667;
// 667 − 45 = 622, the panel's top in the window while the keyboard is down.
constexpr double kPanelTop = kScreenHeight - ChatInputPanel::kDefaultHeight;

class ChatCollectionTest : public UiTest {
public:
    void SetUp() override {
        // The screen is shown first and filled afterwards, so the list has to pick up the 300
        // items while on screen; the drain lets that finish before a test reads any cell.
        screen = showAsRoot<MadeUpChatScreen>();
        onMain([&] {
            screen->fill(kItems);
            list = screen->collectionView();
        });
        robot.drain();
    }
    // The item's cell as the window shows it; empty when the item has no cell.
    Rect shown(int item) {
        // The cell's own area is converted, not its frame: the list's content runs upside down,
        // and the conversion accounts for both that and the scroll offset.
        Rect rect;
        onMain([&] {
            if (auto cell = list->cellForItem(item)) rect = cell->convertToWindow(Rect{{0, 0}, cell->frame().size});
        });
        return rect;
    }
    std::string textOf(int item) {
        std::string text;
        // An item without a cell gives an empty text, so a match with "item 0" also proves that
        // the item has a cell.
        onMain([&] {
            if (auto cell = list->cellForItem(item)) text = cell->displayedText();
        });
        return text;
    }
    // The offset grows towards older items, and its smallest resting value is minus the room kept
    // for the panel.
    double offset() {
        double y = 0;
        onMain([&] { y = list->contentOffset().y; });
        return y;
    }
    double roomAtTheBottom() {
        double inset = 0;
        // The list is inverted, so the top inset of its content is the room at the bottom of the
        // screen.
        onMain([&] { inset = list->contentInset().top; });
        return inset;
    }
    Rect panelFrame() {
        Rect frame;
        // Taken in window coordinates, so that it can be compared with the keyboard's top and with
        // shown().
        onMain([&] { frame = screen->inputPanel()->convertToWindow(Rect{{0, 0}, screen->inputPanel()->frame().size}); });
        return frame;
    }
    // Reads the screen's layouts rather than cells, so it covers items that are scrolled out of
    // view too.
    std::vector<int> numbers() {
        std::vector<int> all;
        onMain([&] {
            for (int i = 0; i < static_cast<int>(screen->layouts().size()); ++i) all.push_back(screen->numberAt(i));
        });
        return all;
    }

    std::shared_ptr<MadeUpChatScreen> screen;
    std::shared_ptr<CollectionView> list;
};

TEST_F(ChatCollectionTest, ItemZeroSitsAtTheBottomAboveThePanelAndOlderItemsStackUpwards) {
    EXPECT_EQ(panelFrame(), (Rect{0, kPanelTop, 375, ChatInputPanel::kDefaultHeight}));
    EXPECT_EQ(roomAtTheBottom(), ChatInputPanel::kDefaultHeight);
    // Item 0 starts at content 0, so an offset of -45 lifts it 45 above the window's lower edge,
    // to 622.
    EXPECT_EQ(offset(), -ChatInputPanel::kDefaultHeight) << "at rest at the newest item";
    EXPECT_EQ(shown(0).maxY(), kPanelTop);
    EXPECT_EQ(shown(0).width(), 375) << "cells are as wide as the list";
    // Each older item ends exactly where the newer one below it begins, with no gap or overlap
    // even though heights differ.
    for (int item = 1; item < 6; ++item) EXPECT_EQ(shown(item).maxY(), shown(item - 1).minY()) << "item " << item;
    EXPECT_EQ(textOf(0), "item 0");
    onMain([&] {
        EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
        auto cell = std::dynamic_pointer_cast<ChatItemCell>(list->cellForItem(3));
        ASSERT_TRUE(cell);
        // Compares pointers: the cell must hold the screen's own layout object, not an equal one.
        EXPECT_EQ(cell->layout(), screen->layouts()[3]);
        EXPECT_EQ(cell->itemView()->frame(), (Rect{0, 0, 375, screen->layouts()[3]->height()}));
        // The cast gives the screen's address as the delegate type the cell holds, so both sides
        // compare as the same kind of pointer.
        EXPECT_EQ(cell->delegate().get(), static_cast<ChatItemCellDelegate*>(screen.get()));
    });

    // The picture has two pixels to a point, so x 300 is read at pixel 600 and item 0's middle at
    // twice its window y.
    const auto picture = robot.picture("chat_list_300_layouts");
    // Item 0's bubble colour shows just above the panel, right of its label.
    const auto pixel = picture.pixel(2 * 300, static_cast<int>(2 * shown(0).midY()));
    EXPECT_EQ(pixel, (platform::media::Rgba{0x9C, 0xD3, 0xA8, 0xFF}));
}

TEST_F(ChatCollectionTest, ScrollingAThousandPointsMakesNoMoreCellsThanFitPlusOnePerKind) {
    // Items differ in height, so the number in view changes as the list moves; the largest number
    // seen is what the cells made are held against.
    size_t mostShown = 0;
    onMain([&] { mostShown = list->visibleCells().size(); });
    for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(robot.scroll("chatList", 50));
        onMain([&] { mostShown = std::max(mostShown, list->visibleCells().size()); });
    }
    // 20 steps of 50 from the resting offset of -45 end at 955.
    EXPECT_EQ(offset(), 1000 - ChatInputPanel::kDefaultHeight);
    int made = 0;
    onMain([&] {
        made = list->cellsMade();
        EXPECT_GT(list->indexesForVisibleItems().front(), 10) << "older items came into view";
    });
    // One spare of each of the two kinds is allowed on top of the most cells shown at once; a list
    // that made a cell for each item scrolled past would go over this.
    EXPECT_LE(made, static_cast<int>(mostShown) + 2) << "two kinds of cell";
}

TEST_F(ChatCollectionTest, TheCallbacksSeeTheOlderEdgeAndAPullPastTheNewest) {
    // End is the end of the content, which in this inverted list is the oldest item at the top of
    // the screen.
    ASSERT_TRUE(robot.scrollToEdge("chatList", Edge::End));
    EXPECT_EQ(screen->olderEdgeSeen, 0) << "the oldest item shows, but the list was not pulled 100 further";
    // One point short of the 100 at which the older edge is reported; the next pull tests the
    // threshold itself.
    ASSERT_TRUE(robot.pullPastEnd("chatList", Edge::End, 99));
    EXPECT_EQ(screen->olderEdgeSeen, 0);
    ASSERT_TRUE(robot.pullPastEnd("chatList", Edge::End, 100));
    EXPECT_EQ(screen->olderEdgeSeen, 1);
    double oldest = 0;
    onMain([&] { oldest = list->maxOffsetY(); });
    // A pull is measured from the edge and not added to the one before: after 99 and then 100 the
    // list stands 100 past the oldest item, not 199.
    EXPECT_EQ(offset(), oldest + 100);
    // The list stays pulled until the finger lifts, and the way back takes time, so the clock is
    // moved on by the whole deceleration before the offset is read.
    ASSERT_TRUE(robot.lift("chatList"));
    robot.advance(ScrollView::kDecelerationMs);
    EXPECT_EQ(offset(), oldest) << "springs back to the oldest item";

    ASSERT_TRUE(robot.scrollToEdge("chatList", Edge::Start));
    EXPECT_EQ(screen->pastNewestSeen, 0);
    ASSERT_TRUE(robot.pullPastEnd("chatList", Edge::Start, 60));
    // -45 − 60 = -105: pulling past the newest item takes the offset below its resting value.
    EXPECT_EQ(offset(), -ChatInputPanel::kDefaultHeight - 60);
    EXPECT_LT(offset(), 0);
    // One pull may report several scroll steps, so the exact number of calls is left open.
    EXPECT_GE(screen->pastNewestSeen, 1);
    EXPECT_EQ(shown(0).maxY(), kPanelTop - 60) << "the newest item follows the finger up, leaving room below it";
    ASSERT_TRUE(robot.lift("chatList"));
    robot.advance(ScrollView::kDecelerationMs);
    EXPECT_EQ(offset(), -ChatInputPanel::kDefaultHeight);
}

TEST_F(ChatCollectionTest, InsertedLayoutsLandAtTheirIndexes) {
    // This insertion is animated; the drain lets it finish before the cells are measured.
    onMain([&] { EXPECT_TRUE(screen->insertLayouts(screen->layoutsFor({1000}), {0}, true)); });
    robot.drain();
    EXPECT_EQ(textOf(0), "item 1000");
    EXPECT_EQ(shown(0).maxY(), kPanelTop) << "the new item is at the bottom";
    EXPECT_EQ(textOf(1), "item 0");

    // The indexes count in the grown list, not the old one: 2002 lands at 5 because 2001 has
    // already taken place 2 and pushed the older items along by one.
    onMain([&] { EXPECT_TRUE(screen->insertLayouts(screen->layoutsFor({2001, 2002, 2003}), {2, 5, 9}, false)); });
    robot.drain();
    const auto all = numbers();
    // 300 items, one from the first insertion and three from the second: 304.
    ASSERT_EQ(all.size(), static_cast<size_t>(kItems + 4));
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 11),
              (std::vector<int>{1000, 0, 2001, 1, 2, 2002, 3, 4, 5, 2003, 6}));
    EXPECT_EQ(textOf(5), "item 2002");
    EXPECT_EQ(textOf(9), "item 2003");
    onMain([&] {
        double top = 0;
        for (int item = 0; item < 9; ++item) top += screen->layouts()[static_cast<size_t>(item)]->height();
        // Item 9 starts where the nine heights before it add up to, so the frames after an
        // insertion must be worked out anew; the content then ends with the last item, index 303.
        EXPECT_EQ(list->frameForItem(9).minY(), top);
        EXPECT_EQ(list->contentSize().height, list->frameForItem(kItems + 3).maxY());
    });
    EXPECT_EQ(shown(9).maxY(), shown(8).minY());
}

TEST_F(ChatCollectionTest, AnInsertionThatDoesNotLineUpIsRefusedNamingBothCountsAndTheListReloads) {
    struct Case {
        std::vector<int> numbers;
        IndexSet indexes;
        std::string reason;
    };
    // Indexes are held against the count after the insertion: 300 + 2 = 302 items have places 0 to
    // 301, so 302 is one too far. In that row index 0 would fit, yet nothing may be added, because
    // an insertion is taken whole or not at all.
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2}, "3 layouts at 2 indexes"},
        {{1}, {0, 1}, "1 layouts at 2 indexes"},
        {{1, 2}, {0, 302}, "index 302 lies outside the 302 items"},
        {{1}, {-1}, "index -1 lies outside the 301 items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // A fresh capture for each row, so a message logged for an earlier one cannot satisfy this
        // one.
        platform::LogCapture log;
        int reloads = 0;
        onMain([&] {
            // Counted before the attempt, to show that a refusal reloads the list exactly once.
            reloads = list->reloadCount();
            EXPECT_FALSE(screen->insertLayouts(screen->layoutsFor(c.numbers), c.indexes, false));
            EXPECT_EQ(screen->layouts().size(), static_cast<size_t>(kItems)) << "nothing was added";
            EXPECT_EQ(list->numberOfItems(), kItems);
            EXPECT_EQ(list->reloadCount(), reloads + 1);
            EXPECT_EQ(screen->refusedInsertions().back(), c.reason);
        });
        EXPECT_TRUE(log.contains("ChatCollectionController: refused an insertion of " + c.reason)) << log.lines().size();
        EXPECT_EQ(textOf(0), "item 0");
    }
    // An item without a layout class gives no layout; putting a missing one in the list is refused too.
    onMain([&] {
        EXPECT_EQ(screen->layoutForItem(-3), nullptr);
        EXPECT_TRUE(screen->layoutsFor({-3}).empty());
        // One layout at one index lines up, so only a check of the layouts themselves can refuse
        // this.
        EXPECT_FALSE(screen->insertLayouts({nullptr}, {0}, false));
        EXPECT_EQ(screen->refusedInsertions().back(), "a layout is missing among the 1");
    });
}

TEST_F(ChatCollectionTest, AnItemScrolledCentredHasItsMiddleInTheMiddleOfTheRoomAboveThePanel) {
    onMain([&] { list->scrollToItem(40, CollectionView::ScrollPosition::CenteredVertically, false); });
    robot.drain();
    // The room above the panel runs from 0 to 622, so the middle is 311, not the 333.5 of the
    // whole window.
    EXPECT_EQ(shown(40).midY(), kPanelTop / 2);
    onMain([&] { screen->scrollToNewest(true); });
    robot.drain();
    EXPECT_EQ(shown(0).maxY(), kPanelTop);
}

TEST_F(ChatCollectionTest, LayoutsAreMadeByTheScreensClassAtTheContainersWidth) {
    onMain([&] {
        EXPECT_EQ(screen->cellWidth(), 375);
        // The cast gives null for any other layout class, so it proves that the screen's own class
        // was made.
        auto layout = std::dynamic_pointer_cast<MadeUpLayout>(screen->layoutForItem(7));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width(), 375);
        // For item 7: 7 × 37 = 259, 259 % 90 = 79, and 30 + 79 = 109.
        EXPECT_EQ(layout->height(), 30 + (7 * 37) % 90);
        EXPECT_EQ(layout->reuseIdentifier(), MadeUpLayout::kBubble);
    });
}

TEST_F(ChatCollectionTest, TheKeyboardPutsThePanelOnItAndTheListKeepsItsNewestItemAbove) {
    ASSERT_TRUE(robot.tap("messageField"));
    const double keyboardTop = kScreenHeight - application().screen().keyboardHeight;
    EXPECT_EQ(panelFrame().maxY(), keyboardTop);
    // The room is the keyboard's height plus the panel's 45, so the newest item ends at the
    // panel's top and not behind it.
    EXPECT_EQ(roomAtTheBottom(), kScreenHeight - keyboardTop + ChatInputPanel::kDefaultHeight);
    EXPECT_EQ(shown(0).maxY(), keyboardTop - ChatInputPanel::kDefaultHeight);
    onMain([&] {
        // The record is looked for anywhere among the recent animations, since others may have run
        // around it.
        const auto recent = Animation::recent();
        EXPECT_NE(std::find(recent.begin(), recent.end(), AnimationRecord{Keyboard::kAnimationMs, Keyboard::kCurve}),
                  recent.end())
            << "the panel moves with the keyboard's duration and curve";
    });
    robot.picture("chat_base_keyboard");

    onMain([&] { screen->inputPanel()->endInput(true); });
    // The panel goes down with an animation, so its whole duration must pass before the frames are
    // read.
    robot.advance(Keyboard::kAnimationMs);
    EXPECT_EQ(panelFrame().maxY(), kScreenHeight);
    EXPECT_EQ(roomAtTheBottom(), ChatInputPanel::kDefaultHeight);
    EXPECT_EQ(shown(0).maxY(), kPanelTop);
}

TEST_F(ChatCollectionTest, AKeyboardNoticeItCannotReadMovesThePanelToTheBottom) {
    // The keyboard is brought up first, so that the first notice finds the panel raised and has to
    // bring it down.
    ASSERT_TRUE(robot.tap("messageField"));
    // A frame that is plain text, one with a text for y and no size, and a null one; a duration
    // and a curve of the wrong type come along. None may throw or leave the panel hanging.
    for (const auto& userInfo : {nlohmann::json{{"frameEnd", "nonsense"}, {"durationMs", "soon"}},
                                 nlohmann::json{{"frameEnd", {{"x", 0}, {"y", "top"}}}, {"curve", nullptr}},
                                 nlohmann::json{{"frameEnd", nullptr}}}) {
        SCOPED_TRACE(userInfo.dump());
        onMain([&] { platform::NotificationCenter::current().post(Keyboard::kWillChangeFrame, userInfo); });
        robot.drain();
        EXPECT_EQ(panelFrame().maxY(), kScreenHeight);
        EXPECT_EQ(roomAtTheBottom(), ChatInputPanel::kDefaultHeight);
    }
}

TEST_F(ChatCollectionTest, AGrowingPanelRaisesTheListsRoomAtTheBottomByAsMuch) {
    // 59 is 14 more than the default 45, and the list's room has to grow by the same 14.
    onMain([&] { screen->panel()->growTo(59); });
    robot.drain();
    EXPECT_EQ(panelFrame(), (Rect{0, kScreenHeight - 59, 375, 59}));
    EXPECT_EQ(roomAtTheBottom(), ChatInputPanel::kDefaultHeight + 14);
    EXPECT_EQ(shown(0).maxY(), kScreenHeight - 59);
    robot.picture("chat_base_panel_59");

    // Typing a second line grows the field to 55 and the panel to 64, with the keyboard up.
    onMain([&] { screen->panel()->growTo(ChatInputPanel::kDefaultHeight); });
    ASSERT_TRUE(robot.type("messageField", "one\ntwo"));
    const double keyboardTop = kScreenHeight - application().screen().keyboardHeight;
    EXPECT_EQ(panelFrame(), (Rect{0, keyboardTop - 64, 375, 64}));
    EXPECT_EQ(roomAtTheBottom(), kScreenHeight - keyboardTop + 64);
    EXPECT_EQ(shown(0).maxY(), keyboardTop - 64);
}

TEST_F(ChatCollectionTest, TurningTheDeviceRelaysTheLayoutsAtTheNewWidth) {
    // The local keeps the delegate alive through the turn, whatever hold the application takes on
    // it.
    auto turns = std::make_shared<AnyOrientation>();
    onMain([&] { application().setDelegate(turns); });
    ASSERT_TRUE(robot.turnDevice(Orientation::LandscapeLeft));
    onMain([&] {
        EXPECT_EQ(screen->cellWidth(), 667);
        auto first = std::static_pointer_cast<MadeUpLayout>(screen->layouts().front());
        EXPECT_EQ(first->width(), 667);
        // Two calculations on one object show that the layout was kept and worked out again; a
        // replacement would have counted only its own.
        EXPECT_EQ(first->calculations(), 2) << "made once, then again for the new width";
    });
    // The sides of the window swap, so the panel's top is 375 − 45 = 330 and it is 667 wide.
    EXPECT_EQ(panelFrame(), (Rect{0, 375 - ChatInputPanel::kDefaultHeight, 667, ChatInputPanel::kDefaultHeight}));
    EXPECT_EQ(shown(0).maxY(), 375 - ChatInputPanel::kDefaultHeight);
    EXPECT_EQ(shown(0).width(), 667);
}

// A screen whose chat views go into a container below its own 64-point header, over a wallpaper.
class HeaderedChatScreen : public MadeUpChatScreen {
public:
    std::shared_ptr<View> container = std::make_shared<View>();
    std::shared_ptr<View> wallpaper = std::make_shared<View>();

protected:
    void viewDidLoad() override {
        // The container is 667 − 64 = 603 high and reaches the window's lower edge. It is sized
        // and in the view before the chat is told to use it, and the wallpaper gets no frame here:
        // the test expects it to be fitted to the container.
        container->setFrame({0, 64, 375, kScreenHeight - 64});
        view()->addSubview(container);
        wallpaper->setIdentifier("wallpaper");
        wallpaper->setBackgroundColor(Color::rgb(0xE5DDD5));
        setChatContainer(container);
        setBackgroundView(wallpaper);
    }
};

TEST_F(UiTest, TheChatViewsGoIntoTheScreensContainerOverItsBackground) {
    auto screen = showAsRoot<HeaderedChatScreen>();
    onMain([&] {
        // The first subview is drawn first, so the wallpaper lies behind the list and the panel.
        EXPECT_EQ(screen->container->subviews().front(), screen->wallpaper);
        EXPECT_EQ(screen->wallpaper->frame(), (Rect{0, 0, 375, kScreenHeight - 64}));
        EXPECT_EQ(screen->collectionView()->superview(), screen->container);
        EXPECT_EQ(screen->collectionView()->frame(), (Rect{0, 0, 375, kScreenHeight - 64}));
        EXPECT_EQ(screen->inputPanel()->frame(), (Rect{0, kScreenHeight - 64 - 45, 375, 45}));
    });
    // The keyboard covers what it overlaps of the container, counted in the window.
    ASSERT_TRUE(robot.tap("messageField"));
    onMain([&] {
        const double keyboardTop = kScreenHeight - application().screen().keyboardHeight;
        EXPECT_EQ(screen->keyboardHeight(), application().screen().keyboardHeight);
        // The panel's frame counts from the container's top, 64 below the window's, so the
        // keyboard's top is moved by as much. The inset needs no such shift, since container and
        // window end at the same height.
        EXPECT_EQ(screen->inputPanel()->frame().maxY(), keyboardTop - 64);
        EXPECT_EQ(screen->collectionView()->contentInset().top, kScreenHeight - keyboardTop + 45);
    });
}

}  // namespace
}  // namespace tandivo::test
