// The bubble, notice and date layouts: every frame from the toolkit's metric (17-point body text is 10.2
// points a character; "HH:mm" in italic 12 pt is 36 wide), the edge cases of widths, thumbnails and
// failed messages, and long texts that stay within the bubble.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "alt_conversation/TGDateMessageCellLayout.h"
#include "alt_conversation/TGMediaImageMessageCellLayout.h"
#include "alt_conversation/TGSystemMessageCellLayout.h"
#include "alt_conversation/TGTextLinePositionModifier.h"
#include "alt_conversation/TGTextMessageCellLayout.h"
#include "core/MyUtils.h"
#include "platform/foundation/locale_settings.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "platform/ui/text_highlight.h"
#include "platform/ui/text_size_setting.h"
#include "tests/alt_conversation/bubble_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using platform::ui::Rect;

// Lays out single messages and compares their frames with worked-out numbers. The helpers pass the
// fixture's recording screen to each layout, and frames are read straight after construction,
// since building a layout also calculates it; calculateLayout is called again only where the text
// size changes. The sums share a few constants: a bubble's content is inset 10 on the left and 15
// on the right for own messages, the left inset is 15 for others' messages, and content is at most
// ceil(width x 0.75) - 25 wide.
class BubbleLayoutsTest : public test::BubbleTest {
protected:
    // The default width of 375 is what the literal frames assume: content can then be 257 wide,
    // from ceil(281.25) = 282 less 25.
    std::shared_ptr<TGTextMessageCellLayout> text(const MyTD_Message& message, double width = 375) {
        return std::make_shared<TGTextMessageCellLayout>(message, width, screen);
    }
    std::shared_ptr<TGMediaImageMessageCellLayout> image(const MyTD_Message& message, double width = 375) {
        return std::make_shared<TGMediaImageMessageCellLayout>(message, width, screen);
    }
};

// "hello" is 51 wide, but the row below needs 36 for the time, 12 of gaps and 15 for the mark, so
// that row sets the content width of 63. With insets of 10 and 15 the bubble is 88 wide and starts
// at 375 - 2 - 88 = 285. Downwards it is 8 + 21 + 4 + 15 + 8 = 56, and the cell adds 4 above and
// below for 64.
TEST_F(BubbleLayoutsTest, OwnHelloSitsRightWithItsTimeAndMarkUnderTheText) {
    const auto hello = text(message("m1", true, "hello"));
    EXPECT_EQ(hello->reuseIdentifier(), "TGTextMessageCell");
    EXPECT_EQ(hello->bubbleViewFrame(), Rect(285, 4, 88, 56));
    EXPECT_EQ(hello->bubbleImageViewFrame(), Rect(0, 0, 88, 56));
    EXPECT_EQ(hello->textLabelFrame(), Rect(10, 8, 63, 21));
    // Time and mark are placed from the right: the content ends at 10 + 63 = 73, the mark takes 58
    // to 73, and the time ends 4 before it at 54, so it starts at 18.
    EXPECT_EQ(hello->timeLabelFrame(), Rect(18, 33, 36, 15));
    EXPECT_EQ(hello->deliveryStatusViewFrame(), Rect(58, 33, 15, 15));
    EXPECT_EQ(hello->usernameLabelFrame(), Rect(10, 4, 0, 0));
    EXPECT_EQ(hello->height(), 64);
    EXPECT_EQ(hello->bubbleImage(), TGBubbleStyle::fullOutgoingBubbleImage());

    // A failed message keeps the mark's place, where its error mark shows: laid out as the sent one.
    const auto failed = text(message("m2", true, "hello", "1_V_1", "FAILED"));
    EXPECT_EQ(failed->bubbleViewFrame(), Rect(285, 4, 88, 56));
    EXPECT_EQ(failed->deliveryStatusViewFrame(), Rect(58, 33, 15, 15));
    EXPECT_EQ(failed->timeLabelFrame(), Rect(18, 33, 36, 15));
    EXPECT_TRUE(log.contains("TGTextMessageCellLayout:calculateLayout"));
}

TEST_F(BubbleLayoutsTest, OthersGroupMessagesCarryTheSenderLineAndOneToOneOnesDoNot) {
    const auto group = text(message("m1", false, "hello", "GROUP"));
    EXPECT_EQ(group->bubbleViewFrame().minX(), 2);
    // "Bruno B" in bold 16 pt is 67.2 wide, 68 rounded out, and wider than "hello" or the time's 48.
    EXPECT_EQ(group->usernameLabelFrame(), Rect(15, 4, 68, 18));
    // The text starts 4 below the sender line, at 4 + 18 + 4 = 26 instead of 8, and its frame
    // takes the name's width of 68 although "hello" needs only 51.
    EXPECT_EQ(group->textLabelFrame(), Rect(15, 26, 68, 21));
    EXPECT_EQ(group->attributedUsername().runs(platform::ui::Font(), platform::ui::Color()).front().color,
              MyUtils::colorFromHexString("#74BD91"));
    // Messages of others have no delivery mark, so its frame must be empty rather than keep a gap
    // beside the time.
    EXPECT_EQ(group->deliveryStatusViewFrame().size, platform::ui::Size(0, 0));
    EXPECT_EQ(group->bubbleImage(), TGBubbleStyle::fullIncomingBubbleImage());

    // In a 1_V_1 conversation the sender line collapses to height 0 and the text moves back to 8,
    // which gives the same cell height of 64 as an own message.
    const auto direct = text(message("m2", false, "hello"));
    EXPECT_EQ(direct->usernameLabelFrame().size.height, 0);
    EXPECT_EQ(direct->textLabelFrame().minY(), 8);
    EXPECT_EQ(direct->height(), 64);
}

// Expected content widths for one cell width: 375 gives 282 - 25 = 257 and 320 gives 240 - 25 =
// 215. A picture wider than that is scaled down to the same limit, so both columns hold equal
// numbers.
struct WidthCase {
    double width;
    double widest;   // ceil(W x 0.75) - 25
    double picture;  // the side of a 1000 x 500 thumbnail's width
};

TEST_F(BubbleLayoutsTest, EdgeCasesAtBothPhoneWidths) {
    for (const WidthCase& c : {WidthCase{375, 257, 257}, WidthCase{320, 215, 215}}) {
        SCOPED_TRACE(c.width);
        // At 375, 257 / 10.2 holds 25 characters, which are 255 wide; at 320, 215 / 10.2 holds 21,
        // which are 214.2 and round out to 215. The frame therefore follows the characters that
        // fit, not the limit itself.
        const auto longText = text(message("m1", true, std::string(400, 'w')), c.width);
        // As many whole characters as the widest width holds.
        EXPECT_EQ(longText->textLabelFrame().size.width, std::ceil(std::floor(c.widest / 10.2) * 10.2));
        EXPECT_LE(longText->bubbleViewFrame().size.width, c.widest + 25);

        // One character is 10.2 wide, so the time row of 36 + 12 + 15 = 63 is the minimum width of
        // an own bubble.
        const auto shortOwn = text(message("m2", true, "k"), c.width);
        EXPECT_EQ(shortOwn->textLabelFrame().size.width, 36 + 12 + 15);
        EXPECT_EQ(shortOwn->deliveryStatusViewFrame().maxX(), shortOwn->bubbleViewFrame().size.width - 15);

        // A picture's mark ends 4 before the right inset, a failed one's error mark too.
        const auto sentPicture = image(picture("p0", true, 150, 100), c.width);
        EXPECT_EQ(sentPicture->deliveryStatusViewFrame().maxX(), sentPicture->bubbleViewFrame().size.width - 15 - 4);
        MyTD_Message failed = picture("p1", true, 150, 100);
        // The status is set before the layout is built, because the layout has already placed its
        // frames once constructed.
        failed.status = "FAILED";
        const auto failedImage = image(failed, c.width);
        EXPECT_EQ(failedImage->deliveryStatusViewFrame().maxX(), failedImage->bubbleViewFrame().size.width - 15 - 4);
        EXPECT_EQ(failedImage->deliveryStatusViewFrame().size, platform::ui::Size(15, 15));
        EXPECT_EQ(failedImage->timeLabelFrame().maxX(), failedImage->deliveryStatusViewFrame().minX() - 4);

        // Scaling keeps the proportions: 1000 x 500 becomes 257 x 128.5 at 375 and 215 x 107.5 at
        // 320.
        const auto wide = image(picture("p2", false, 1000, 500), c.width);
        EXPECT_EQ(wide->thumbnailImageViewFrame(), Rect(15, 8, c.picture, c.picture / 2));

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const struct {
            double w, h;
        } unknown[] = {{150, 100}, {0, 0}, {0, 500}, {500, 0}, {-3, 400}, {nan, 300}, {inf, inf}, {400, inf}};
        // A small picture such as 150 x 100 and a size with a zero, negative, NaN or infinite side
        // end in the same 200 x 200 square. One unusable side is enough to discard the other, as
        // with 0 x 500, and the total height has to stay finite too, since a NaN in one frame
        // would spread through the sums.
        for (const auto& size : unknown) {
            const auto shown = image(picture("p3", false, size.w, size.h), c.width);
            EXPECT_EQ(shown->thumbnailImageViewFrame(), Rect(15, 8, 200, 200)) << size.w << " x " << size.h;
            EXPECT_TRUE(std::isfinite(shown->height()));
        }
    }
}

TEST_F(BubbleLayoutsTest, AThumbnailSizeThatIsNoNumberReadsAsUnknown) {
    // The stored node may hold any value; what is not a number is read as 0.
    MyTD_Message stored = picture("p1", false, 0, 0);
    stored.media.setFromDictionary({{"thumbnail_width", "abc"}, {"thumbnail_height", "abc"}});
    EXPECT_EQ(image(stored)->thumbnailImageViewFrame().size, platform::ui::Size(200, 200));
}

TEST_F(BubbleLayoutsTest, OnlyTheExactWordStartBecomesACommand) {
    const auto start = text(message("m1", false, "start"));
    // Position 2 lies inside the word, and the range check below shows that the highlight spans
    // all five characters.
    const auto highlight = start->attributedText().highlightAt(2);
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlight->userInfo, nlohmann::json({{"command", "start"}}));
    EXPECT_EQ(highlight->borderInsets, platform::ui::EdgeInsets(-2, 0, -2, 0));
    EXPECT_EQ(highlight->fill, TGBubbleStyle::linkBackgroundColor());
    EXPECT_EQ(start->attributedText().highlightRangeAt(0), platform::ui::TextRange(0, 5));
    // A different case, a space on either side or one more letter each leave the text without any
    // highlight, so the comparison is made on the untrimmed text.
    for (const char* plain : {"Start", "start ", "starts", " start"}) {
        EXPECT_TRUE(text(message("m2", false, plain))->attributedText().highlights().empty()) << plain;
    }
}

TEST_F(BubbleLayoutsTest, MarkdownIsShownStyledWithoutItsMarks) {
    const auto bold = text(message("m1", false, "**bold** move"));
    EXPECT_EQ(bold->attributedText().text(), "bold move");
    EXPECT_TRUE(bold->attributedText().fontAt(0)->bold);
    // Positions count in the shown text, without the asterisks: 0 is the "b" of "bold" and 5 the
    // "m" of "move".
    EXPECT_FALSE(bold->attributedText().fontAt(5)->bold);
    EXPECT_EQ(bold->attributedText().fontAt(0)->size, 17);

    // A new text size re-lays the text at the new size and keeps what was bold.
    device().runAsMain([&] {
        device().shared<platform::ui::TextSizeSetting>().setCategory(platform::ui::TextSizeCategory::AccessibilityExtraExtraExtraLarge);
    });
    // The frames and fonts of an existing layout are renewed by this call, so it has to follow the
    // change of the setting.
    bold->calculateLayout();
    EXPECT_TRUE(bold->attributedText().fontAt(0)->bold);
    EXPECT_EQ(bold->attributedText().fontAt(0)->size, 53);
    EXPECT_EQ(bold->attributedText().fontAt(5)->size, 53);
}

TEST_F(BubbleLayoutsTest, LongTextsStayWithinTheWidestWidthWithEveryRowCounted) {
    TGTextLinePositionModifier rows;
    rows.font = TGBubbleStyle::textFont();
    rows.paddingTop = rows.paddingBottom = 2;
    // 257 points hold 25 characters of 10.2.
    std::string words;
    while (words.size() < 20000) words += std::string(24, 'a') + " ";
    // Each block of 24 letters and a space fills one row exactly (25 x 10.2 = 255 of 257), so
    // 20,000 characters make 800 rows. The 300-character word has no place to break and must be
    // split inside, into 300 / 25 = 12 rows.
    const struct {
        const char* name;
        std::string body;
        size_t rows;
    } cases[] = {{"20,000 characters", words, words.size() / 25}, {"a 300-character word", std::string(300, 'x'), 12}};
    for (const auto& c : cases) {
        const auto laid = text(message("m1", true, c.body));
        ASSERT_TRUE(laid->textLayout()) << c.name;
        EXPECT_EQ(laid->textLayout()->rowCount(), c.rows) << c.name;
        EXPECT_LE(laid->textLayout()->boundingSize().width, 257) << c.name;
        EXPECT_LE(laid->textLabelFrame().size.width, 257) << c.name;
        EXPECT_EQ(laid->textLabelFrame().size.height, std::ceil(rows.heightForLineCount(c.rows))) << c.name;
    }
    // A 5,000-character caption wraps at the picture's width (200): 19 characters a row.
    const auto captioned = image(picture("p1", false, 150, 100, std::string(5000, 'c')));
    ASSERT_TRUE(captioned->textLayout());
    // Adding 18 before dividing by 19 rounds up: 5000 / 19 is 263.2, so the last, partly filled
    // row makes it 264.
    EXPECT_EQ(captioned->textLayout()->rowCount(), (5000 + 18) / 19);
    EXPECT_LE(captioned->textLabelFrame().size.width, 200);
    EXPECT_EQ(captioned->bubbleViewFrame().size.height,
              200 + 8 + 8 + 15 + std::ceil(rows.heightForLineCount((5000 + 18) / 19)));
}

TEST_F(BubbleLayoutsTest, EmptyTextsAndCellsWithoutRoomShowNothing) {
    // Without text the time and mark are dropped as well: the cell takes no height at all instead
    // of showing an empty bubble.
    const auto empty = text(message("m1", true, ""));
    EXPECT_EQ(empty->height(), 0);
    EXPECT_EQ(empty->bubbleViewFrame(), Rect());
    EXPECT_FALSE(empty->textLayout());

    // Narrower than its insets: ceil(30 x 0.75) - 25 < 0 gives no text layout, not an unlimited width.
    const auto narrow = text(message("m2", true, "hello"), 30);
    EXPECT_FALSE(narrow->textLayout());
    EXPECT_EQ(narrow->height(), 0);

    // A picture still shows in such a cell, without its caption.
    const auto narrowPicture = image(picture("p1", false, 150, 100, "caption"), 30);
    EXPECT_FALSE(narrowPicture->textLayout());
    EXPECT_EQ(narrowPicture->textLabelFrame().size.height, 0);
}

// Zero rows must give 0, not the 4 points of padding, or a message without text would still take
// up space.
TEST_F(BubbleLayoutsTest, LineHeightsFollowTheRowCount) {
    TGTextLinePositionModifier modifier;
    modifier.font = platform::ui::Font::system(17);
    modifier.paddingTop = modifier.paddingBottom = 2;
    const struct {
        size_t rows;
        double height;
    } cases[] = {{0, 0}, {1, 21}, {2, 44}};
    for (const auto& c : cases) EXPECT_EQ(std::ceil(modifier.heightForLineCount(c.rows)), c.height) << c.rows;
}

TEST_F(BubbleLayoutsTest, ASystemNoticeIsCentredOnItsBackground) {
    MyTD_Message notice = message("s1", false, std::string(60, 'n'));
    notice.details.message_type = "SYSTEM";
    const TGSystemMessageCellLayout layout(notice, 320, screen);
    EXPECT_EQ(layout.reuseIdentifier(), "TGSystemMessageCell");
    // "HH:mm" and 60 characters at 7.8 points a character, wrapped at 240: 30 a row.
    const Rect textFrame = layout.textLabelFrame();
    EXPECT_LE(textFrame.size.width, 240);
    // The text is centred in the cell, 320 / 2 = 160. Its background reaches 7 beyond it on the
    // left and, being 12 wider, 5 on the right.
    EXPECT_EQ(textFrame.minX() + textFrame.size.width / 2, 160);
    EXPECT_EQ(textFrame.minY(), 4);
    const Rect background = layout.backgroundImageViewFrame();
    EXPECT_EQ(background.size.width, textFrame.size.width + 12);
    EXPECT_EQ(background.size.height, textFrame.size.height + 4);
    EXPECT_EQ(background.minX(), textFrame.minX() - 7);
    EXPECT_EQ(layout.height(), background.size.height + 8);
    EXPECT_EQ(layout.backgroundImage(), TGSystemMessageCellLayout::systemMessageBackground());
}

// The separator follows the Device's language: its month's name and the order of month and day.
TEST_F(BubbleLayoutsTest, ADateSeparatorShowsMonthAndDayInTheDevicesLanguage) {
    struct Case {
        const char* language;
        const char* date;
        double width;  // the characters of 7.8 points, rounded out
    };
    // Seven characters of 7.8 are 54.6, rounded out to 55, and nine are 70.2, rounded out to 71.
    const Case cases[] = {{"en-US", "June 12", 55}, {"it-IT", "12 giugno", 71}};
    MyTD_Message dated = message("d1", false, "");
    dated.details.timestamp_creation = 1781222400000;  // 2026-06-12 00:00 UTC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({c.language}));
        // The timestamp is exactly midnight UTC, so in a zone west of it the separator would read
        // June 11. Language and zone are both set before the layout is built.
        ASSERT_FALSE(platform::LocaleSettings::current().setTimeZoneId("UTC"));
        const TGDateMessageCellLayout layout(dated, 375, screen);
        EXPECT_EQ(layout.reuseIdentifier(), "TGDateMessageCell");
        EXPECT_EQ(layout.attributedDate().text(), c.date);
        EXPECT_EQ(layout.dateLabelFrame().size, platform::ui::Size(c.width, 16));
        EXPECT_EQ(layout.backgroundImageViewFrame().size.width, c.width + 20);
        EXPECT_EQ(layout.height(), 16 + 4 + 8);
    }
}

TEST_F(BubbleLayoutsTest, LayoutsAreMadeOffTheMainQueue) {
    std::shared_ptr<TGTextMessageCellLayout> made;
    const MyTD_Message hello = message("m1", true, "hello");
    // The block captures made and hello by reference, so the queue has to be drained before made
    // is read and before the test returns. The frame must equal the one calculated in the first
    // test.
    world_.world().globalQueue().async([&] { made = text(hello); });
    world_.drain();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bubbleViewFrame(), Rect(285, 4, 88, 56));
}

}  // namespace
}  // namespace tandivo
