// The bubble cells on A's phone: frames copied from the layouts, delivery marks that follow the message,
// the thumbnail of the message shown (never of the one shown before), taps on pictures, long presses,
// commands and links.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "alt_conversation/TGBubbleStyle.h"
#include "alt_conversation/TGDateMessageCell.h"
#include "alt_conversation/TGDateMessageCellLayout.h"
#include "alt_conversation/TGMediaImageMessageCell.h"
#include "alt_conversation/TGMediaImageMessageCellLayout.h"
#include "alt_conversation/TGSystemMessageCell.h"
#include "alt_conversation/TGSystemMessageCellLayout.h"
#include "alt_conversation/TGTextMessageCell.h"
#include "alt_conversation/TGTextMessageCellLayout.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/alt_conversation/bubble_fixture.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo {
namespace {

using platform::ui::Rect;

// Shared by the cached entry and the message that cachedPicture makes, so that both name the same
// file.
constexpr const char* kThumbnailAddress = "https://files.example/p1";

// Puts cells into a real window so that taps, presses and screen pictures reach them. Cells are
// built and laid out under runAsMain, and the robot is drained outside it to let queued work, such
// as a thumbnail's delivery, take place before the checks.
class BubbleCellsTest : public test::BubbleTest {
protected:
    void SetUp() override {
        BubbleTest::SetUp();
        device().runAsMain([&] {
            // An empty controller is enough: its view only serves as the parent of the cells that
            // show adds.
            root_ = platform::ui::ViewController::create<platform::ui::ViewController>();
            device().shared<platform::ui::Application>().mainWindow()->setRootViewController(root_);
        });
        robot.drain();
    }

    // A new cell of kind shown at the top of the screen with layout applied, as the chat base does.
    template <class Cell>
    std::shared_ptr<Cell> show(const std::shared_ptr<platform::ui::ChatCellLayout>& layout) {
        std::shared_ptr<Cell> cell;
        device().runAsMain([&] {
            cell = std::make_shared<Cell>();
            // The fixture's screen records what the cell asks of it, and the tests read that back
            // from screen->calls.
            cell->setDelegate(screen);
            apply(cell, layout);
            // Nothing removes earlier cells, so a test that shows several stacks them at the same
            // place with the newest on top.
            root_->view()->addSubview(cell);
        });
        robot.drain();
        return cell;
    }

    // Can be called again on the same cell with another layout, which is how the tests imitate
    // reuse.
    template <class Cell>
    void apply(const std::shared_ptr<Cell>& cell, const std::shared_ptr<platform::ui::ChatCellLayout>& layout) {
        device().runAsMain([&] {
            // The sizes go first, since the content view copies bounds that follow from this
            // frame, and the cell then takes its layout at its final size.
            cell->setFrame({0, 0, layout->width(), layout->height()});
            cell->contentView()->setFrame(cell->bounds());
            cell->setLayout(layout);
        });
    }

    // A cached thumbnail of 4 x 3 pixels for picture message id.
    void cacheThumbnail(const std::string& id) {
        MyTD_Media entry;
        // The entry is keyed by the media id derived from the message id, so a cell showing that
        // message can find it.
        entry.mediaId = MyTD_Media_Manager::getMessage_MediaId(id);
        entry.ownerId = userId_;
        entry.data_url = entry.thumbnail_url = kThumbnailAddress;
        // The size of 4 x 3 differs from the 400 x 300 the message declares, so a check on the
        // width shows that the image came from the cache.
        entry.data = entry.thumbnail_data = png(4, 3);
        entry.setDataValid();
        entry.setThumbnailValid();
        mediaTable().insertUpdateMedia(entry);
    }

    // Declares 400 x 300 and carries the cached address. Call cacheThumbnail with the same id
    // first if the cell is to find an image.
    MyTD_Message cachedPicture(const std::string& id) {
        MyTD_Message made = picture(id, false, 400, 300);
        made.media.file_url = made.media.thumbnail_url = kThumbnailAddress;
        return made;
    }

    std::shared_ptr<platform::ui::ViewController> root_;
    // Initialised while the fixture is constructed, so world_ and device() must be usable before
    // SetUp runs.
    test::UiRobot robot{world_, device()};
};

// Which of the mark's parts show.
std::string marks(const TGDeliveryStatusView& view) {
    // The parts are joined in a fixed order, so expected strings must follow it: clock, tick1,
    // tick2, error. The clock counts only if both its view and the indicator inside it show.
    std::string shown;
    if (!view.clockView()->hidden() && !view.clockView()->indicator()->hidden()) shown += "clock ";
    if (!view.checkmark1ImageView()->hidden()) shown += "tick1 ";
    if (!view.checkmark2ImageView()->hidden()) shown += "tick2 ";
    if (!view.errorImageView()->hidden()) shown += "error ";
    // Each part ends in a blank and the last one is cut off: "tick1 tick2 " becomes "tick1 tick2".
    return shown.empty() ? "none" : shown.substr(0, shown.size() - 1);
}

TEST_F(BubbleCellsTest, TheTextCellCopiesItsLayoutsFrames) {
    const auto layout = std::make_shared<TGTextMessageCellLayout>(message("m1", true, "hello"), 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    // The bubble ends at 285 + 88 = 373, two points from the right edge of 375, and has 4 points
    // above and below it in the row of 64.
    EXPECT_EQ(cell->bubbleView()->frame(), Rect(285, 4, 88, 56));
    EXPECT_EQ(cell->bubbleImageView()->frame(), Rect(0, 0, 88, 56));
    // Label frames are relative to the bubble. The text and the delivery mark both end at 73 (10 +
    // 63 and 58 + 15), and the time ends at 54, four points before the mark.
    EXPECT_EQ(cell->textLabel2()->frame(), Rect(10, 8, 63, 21));
    EXPECT_EQ(cell->textLabel2()->text(), "hello");
    EXPECT_EQ(cell->timeLabel()->frame(), Rect(18, 33, 36, 15));
    EXPECT_EQ(cell->deliveryStatusView()->frame(), Rect(58, 33, 15, 15));
    EXPECT_EQ(cell->itemView()->frame(), Rect(0, 0, 375, 64));
    EXPECT_TRUE(cell->usernameLabel()->hidden()) << "no sender line on one's own bubble";
    ASSERT_TRUE(cell->msg());
    EXPECT_EQ(cell->msg()->details.messageId, "m1");
    EXPECT_EQ(cell->conversationViewController(), screen);
    // The cell class and its layout each state the identifier, and the two must agree.
    EXPECT_EQ(std::string(TGTextMessageCell::reuseIdentifier), layout->reuseIdentifier());
}

// One row of the delivery mark table. The status is the message's own, recipientStatus is that of
// its single recipient, and shown is spelled as marks() returns it.
struct MarkCase {
    const char* name;
    bool mine;
    std::string status;
    std::string recipientStatus;  // "" for a public group: nobody to read it
    std::string shown;
};

TEST_F(BubbleCellsTest, DeliveryMarksFollowTheMessage) {
    // Messages from B show no mark whatever their status. For A's own, the recipient's READ adds
    // the second tick. With no recipients even a message still sending shows both ticks, but a
    // failure still shows as an error.
    const MarkCase cases[] = {
        {"B's message", false, "SENT", "SENT", "none"},
        {"B's message read by A", false, "READ", "READ", "none"},
        {"A's message sending", true, "SENDING", "SENT", "clock"},
        {"A's message sent", true, "SENT", "SENT", "tick1"},
        {"A's message read by all", true, "SENT", "READ", "tick1 tick2"},
        {"A's message failed", true, "FAILED", "SENT", "error"},
        {"A's message received", true, "RECEIVED", "RECEIVED", "none"},
        {"A's sending message in a public group", true, "SENDING", "", "tick1 tick2"},
        {"A's failed message in a public group", true, "FAILED", "", "error"},
    };
    for (const MarkCase& c : cases) {
        MyTD_Message shown = message("m1", c.mine, "hello", "GROUP", c.status);
        // Clears what message() put in, so that the recipient set on the next line is the only
        // one, or there is none at all for a public group.
        shown.recipients = {};
        // The recipient is the other side: B for A's message, A for B's.
        if (!c.recipientStatus.empty()) setRecipient(shown, c.mine ? kMemberB : userId_, c.recipientStatus);
        const auto cell = show<TGTextMessageCell>(std::make_shared<TGTextMessageCellLayout>(shown, 375, screen));
        EXPECT_EQ(marks(*cell->deliveryStatusView()), c.shown) << c.name;
    }
}

TEST_F(BubbleCellsTest, ANewerCopyOfTheMessageMovesTheMarkFromOneTickToTwo) {
    const MyTD_Message sent = message("m1", true, "hello");
    const auto layout = std::make_shared<TGTextMessageCellLayout>(sent, 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    EXPECT_EQ(marks(*cell->deliveryStatusView()), "tick1");

    // B reads it: the screen gives the layout the new copy and updates the shown mark.
    MyTD_Message read = sent;
    // Changes only the copy. The message the layout was made with still says unread until
    // setMytd_message replaces it.
    setRecipient(read, kMemberB, "READ");
    device().runAsMain([&] {
        layout->setMytd_message(read);
        cell->deliveryStatusView()->updateMessage(layout->mytd_message());
        // Places the marks at once, so the frames checked below belong to the new state.
        cell->deliveryStatusView()->layoutIfNeeded();
    });
    EXPECT_EQ(marks(*cell->deliveryStatusView()), "tick1 tick2");
    // The second tick ends at 3 + 12 = 15, flush with the right edge of the 15-point mark.
    EXPECT_EQ(cell->deliveryStatusView()->checkmark2ImageView()->frame(), Rect(3, 2, 12, 11));
    EXPECT_EQ(cell->deliveryStatusView()->clockView()->frame(), Rect(0, 0, 15, 15));
}

TEST_F(BubbleCellsTest, APictureCellShowsAnEmptyFrameThenTheThumbnailOfItsOwnMessageOnly) {
    cacheThumbnail("p1");
    const auto first = std::make_shared<TGMediaImageMessageCellLayout>(cachedPicture("p1"), 375, screen);
    std::shared_ptr<TGMediaImageMessageCell> cell;
    device().runAsMain([&] {
        // Built by hand because show drains the robot before returning, and the state before the
        // thumbnail arrives would be missed.
        cell = std::make_shared<TGMediaImageMessageCell>();
        apply(cell, first);
        // Checked in the same main-queue run that applied the layout, so the queued delivery
        // cannot have happened yet.
        EXPECT_FALSE(cell->thumbnailImageView()->image()) << "an empty frame until the thumbnail's hop";
    });
    robot.drain();
    ASSERT_TRUE(cell->thumbnailImageView()->image());
    EXPECT_EQ(cell->thumbnailImageView()->image()->width(), 4);
    EXPECT_EQ(cell->thumbnailImageView()->frame(), first->thumbnailImageViewFrame());

    // Reused for a message without a thumbnail, it shows none, also when the first one's answer comes late.
    const auto second = std::make_shared<TGMediaImageMessageCellLayout>(picture("p2", false, 400, 300), 375, screen);
    // Both layouts are applied in one run, so the answer for p1 is still pending when the cell
    // turns to p2. Draining then delivers it to a cell that must ignore it. Nothing was cached for
    // p2, so any image found would be the wrong one.
    device().runAsMain([&] {
        apply(cell, first);
        apply(cell, second);
    });
    robot.drain();
    EXPECT_FALSE(cell->thumbnailImageView()->image());
}

TEST_F(BubbleCellsTest, APictureBubbleOpensOnATapAnywhereAndItsOptionsOnALongPress) {
    const auto layout = std::make_shared<TGMediaImageMessageCellLayout>(picture("p1", false, 400, 300, "nice"), 375, screen);
    const auto cell = show<TGMediaImageMessageCell>(layout);
    EXPECT_EQ(cell->messageButton()->frame(), layout->bubbleImageViewFrame());
    // The button must be the last subview, as the topmost view gets the touches; a view above it
    // would take taps meant for the picture.
    EXPECT_EQ(cell->bubbleView()->subviews().back(), cell->messageButton());
    // One point near the corner and one well inside, to show that the whole bubble responds.
    for (const platform::ui::Point point : {platform::ui::Point{3, 3}, platform::ui::Point{120, 100}}) {
        EXPECT_TRUE(robot.tapAt(cell->messageButton(), point));
    }
    EXPECT_TRUE(robot.press(cell->messageButton(), 1000));
    // Comparing the whole list also proves that the long press does not open the image as well.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"open image p1", "open image p1", "options p1"}));
}

TEST_F(BubbleCellsTest, ALinkInATextBubbleGoesToTheApplicationsOpenerAndTheLog) {
    const auto layout = std::make_shared<TGTextMessageCellLayout>(
        message("m1", false, "see https://example.org and javascript:alert(1)"), 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    EXPECT_TRUE(robot.tapLink(cell->textLabel2(), "https://example.org"));
    EXPECT_EQ(device().shared<platform::ui::Application>().openedURLs(), std::vector<std::string>{"https://example.org"});
    EXPECT_TRUE(log.contains("https://example.org"));
    ASSERT_EQ(cell->textLabel2()->links().size(), 1u) << "javascript: stays plain";
    // The link is handled without the screen: a tap on it must not count as a tap on the message.
    EXPECT_TRUE(screen->calls.empty());
}

// The screen's pixels under rect, a rectangle in view's coordinates.
std::vector<platform::media::Rgba> pixelsUnder(const platform::media::Image& png, const platform::ui::View& view, Rect rect) {
    // The picture covers the window, so the rectangle is converted to window coordinates first and
    // then scaled from points to pixels. At scale 2, a span from 10 to 12.5 points reads pixels 20
    // to 24. The view must not have moved since the picture was taken.
    const Rect onScreen = view.convertToWindow(rect);
    const double scale = png.scale();
    std::vector<platform::media::Rgba> found;
    for (int y = int(onScreen.minY() * scale); y < int(onScreen.maxY() * scale); ++y) {
        for (int x = int(onScreen.minX() * scale); x < int(onScreen.maxX() * scale); ++x) found.push_back(png.pixel(x, y));
    }
    return found;
}

// All three channels must be low, so blue link text and the lighter edges of smooth letters are
// not counted.
int darkPixels(const std::vector<platform::media::Rgba>& pixels) {
    return int(std::count_if(pixels.begin(), pixels.end(), [](auto p) { return p.r < 100 && p.g < 100 && p.b < 100; }));
}

TEST_F(BubbleCellsTest, TheTextBubbleDrawsItsStyledTextOnTheLinesItsLayoutMeasured) {
    const auto layout = std::make_shared<TGTextMessageCellLayout>(
        message("m1", false, "**bold** bold and enough further words to wrap onto the bubble's second line"), 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    // The label is compared with this measured text rather than with the string typed above,
    // because the asterisks are gone from it.
    const auto& measured = layout->textLayout();
    ASSERT_TRUE(measured);
    ASSERT_GE(measured->rowCount(), 2u);
    EXPECT_EQ(cell->textLabel2()->text(), measured->text().text());
    const auto png = robot.picture("text_bubble_styled");
    device().runAsMain([&] {
        const auto& view = *cell->textLabel2();
        // Every character sits where the layout put it, the second line too (its 1.34 line spacing).
        for (size_t i = 0; i < measured->text().length(); ++i) EXPECT_EQ(view.characterRect(i), measured->characterRect(i)) << i;
        // Sums the dark pixels under four characters starting at first. With the markup removed
        // the text begins "bold bold", so the words start at 0 and 5.
        const auto wordInk = [&](size_t first) {
            int ink = 0;
            for (size_t i = first; i < first + 4; ++i) ink += darkPixels(pixelsUnder(png, view, *view.characterRect(i)));
            return ink;
        };
        // The same letters are compared, so only the typeface can explain the difference. The
        // margin is a tenth: if the plain word has 100 dark pixels, the bold one needs more than
        // 110.
        EXPECT_GT(wordInk(0), wordInk(5) * 11 / 10) << "the first \"bold\" in the bold face, the second plain";
        // At least two rows were required above, so the last row is not the first, and its first
        // glyph's index leads back to the character in the text.
        const size_t lastRowStart = measured->lines().back().line.glyphs.front().index;
        EXPECT_GT(darkPixels(pixelsUnder(png, view, *view.characterRect(lastRowStart))), 0) << "the second line is drawn";
    });
}

TEST_F(BubbleCellsTest, TheStartCommandShowsOnItsHighlightInTheLinkColour) {
    const auto layout = std::make_shared<TGTextMessageCellLayout>(message("m1", false, "start"), 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    const auto png = robot.picture("text_bubble_start");
    device().runAsMain([&] {
        // The five characters of "start" fit on one row, so the first rectangle covers the whole
        // word.
        const Rect word = layout->textLayout()->rangeRects({0, 5}).at(0);
        const auto fill = TGBubbleStyle::linkBackgroundColor();
        const auto ink = pixelsUnder(png, *cell->textLabel2(), word);
        // Colour components run from 0 to 1 and pixels from 0 to 255, hence the factor. The
        // tolerance of 2 absorbs rounding.
        const auto filled = std::count_if(ink.begin(), ink.end(), [&](auto p) {
            return std::abs(p.r - fill.r * 255) <= 2 && std::abs(p.g - fill.g * 255) <= 2 && std::abs(p.b - fill.b * 255) <= 2;
        });
        // More than half is enough, since the letters themselves cover part of the rectangle.
        EXPECT_GT(filled, long(ink.size() / 2)) << "the fill behind the word, not the bubble's white";
        EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [](auto p) { return p.r < 40 && p.g < 110 && p.b > 140; }))
            << "the word in the link colour";
    });
}

TEST_F(BubbleCellsTest, AMarkdownLinkShowsInItsColourAndOpensThroughTheApplication) {
    const auto layout = std::make_shared<TGTextMessageCellLayout>(
        message("m1", false, "[site](https://example.org) or [x](javascript:alert(1)) or tel:+39-06-1234"), 375, screen);
    const auto cell = show<TGTextMessageCell>(layout);
    const auto png = robot.picture("text_bubble_link");
    device().runAsMain([&] {
        const auto& view = *cell->textLabel2();
        const auto links = view.links();
        // Of the three candidates the web link and the bare telephone number count. A failed
        // ASSERT leaves only this lambda, so the taps further down would still run.
        ASSERT_EQ(links.size(), 2u) << "the javascript: link stays as typed";
        // The text up to here is plain ASCII, so the link's location can serve directly as an
        // offset into the string.
        EXPECT_EQ(view.text().substr(links[0].range.location, 4), "site");
        const auto ink = pixelsUnder(png, view, *view.characterRect(links[0].range.location));
        // One pixel is enough, as the thin strokes of a single letter may reach the full colour in
        // few places.
        EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [](auto p) { return p.r < 60 && p.g < 60 && p.b > 200; }))
            << "\"site\" in the link colour";
    });
    EXPECT_TRUE(robot.tapLink(cell->textLabel2(), "https://example.org"));
    EXPECT_TRUE(robot.tapLink(cell->textLabel2(), "tel:+39-06-1234"));
    // The addresses are expected in the order of the taps, and the telephone link is passed on
    // exactly as typed.
    EXPECT_EQ(device().shared<platform::ui::Application>().openedURLs(),
              (std::vector<std::string>{"https://example.org", "tel:+39-06-1234"}));
    EXPECT_TRUE(log.contains("https://example.org"));
    EXPECT_TRUE(screen->calls.empty());
}

TEST_F(BubbleCellsTest, ACaptionShowsItsMarkdownPassed) {
    MyTD_Message captioned = picture("p1", false, 400, 300, "[site](https://example.org)");
    const auto layout = std::make_shared<TGMediaImageMessageCellLayout>(captioned, 375, screen);
    const auto cell = show<TGMediaImageMessageCell>(layout);
    ASSERT_TRUE(cell->textLabel()->textLayout());
    // Only the four letters between the brackets remain of the 27 characters typed, so captions go
    // through the same markup step as text bubbles.
    EXPECT_EQ(cell->textLabel()->textLayout()->text().text(), "site");
}

TEST_F(BubbleCellsTest, NoticeCellsShowTheirTextOnTheSharedBackground) {
    MyTD_Message notice = message("s1", false, "Ana joined");
    // Both kinds of notice are built from the same message and width, so differences come from the
    // cells and layouts alone.
    const auto system = show<TGSystemMessageCell>(std::make_shared<TGSystemMessageCellLayout>(notice, 320, screen));
    const auto date = show<TGDateMessageCell>(std::make_shared<TGDateMessageCellLayout>(notice, 320, screen));
    // Cast to the common base so that one loop checks the background they share.
    for (const TGNoticeMessageCell* cell : {static_cast<TGNoticeMessageCell*>(system.get()), static_cast<TGNoticeMessageCell*>(date.get())}) {
        EXPECT_EQ(cell->backgroundImageView()->capInsets().has_value(), true);
    }
    // Looks for the words inside the label rather than for an exact match, so text around them
    // does not fail the test.
    EXPECT_NE(system->textLabel()->text().find("Ana joined"), std::string::npos);
    EXPECT_EQ(system->textLabel()->numberOfLines(), 0);
    // The layout was a temporary passed to show, so it is read back from the cell, which must have
    // kept it. The cast holds because that same object was made as a TGDateMessageCellLayout.
    EXPECT_EQ(date->dateLabel()->frame(),
              std::static_pointer_cast<TGDateMessageCellLayout>(date->layout())->dateLabelFrame());
}

}  // namespace
}  // namespace tandivo
