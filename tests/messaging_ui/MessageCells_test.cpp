// The message cells: which cell a message gets, the delivery marks, thumbnail sizes and loading, the badge,
// long texts, the system cell and group senders.
#include <gtest/gtest.h>

#include "messaging_ui/MessageDeliveryMarks.h"
#include "messaging_ui/MyMessage_MediaImage_In_NoSender_TableViewCell.h"
#include "messaging_ui/MyMessage_System_TableViewCell.h"
#include "messaging_ui/MyMessage_Text_In_TableViewCell.h"
#include "platform/foundation/format.h"
#include "platform/media/image.h"
#include "platform/ui/text_metric.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/text_shown.h"

namespace tandivo::test {
namespace {

using Chat = MyConversationChatViewController;

// The expected sizes spell out the order of the rules. A side under the lower limit is scaled up,
// so 90 x 60 grows by 100/60 to 150 x 100. A side over the upper limit is scaled down, so 400 x
// 300 halves to 200 x 150. The upper limit wins when both cannot hold: 1000 x 50 would need to be
// 2000 wide to reach a height of 100, so it stops at 200 x 10, below the lower limit.
TEST(MyMessageMediaCellSize, ThumbnailsShowBetweenTheLimitsWithTheirRatio) {
    struct Case {
        double width, height, lower, upper, shownWidth, shownHeight;
    };
    const Case cases[] = {
        {50, 50, 100, 200, 100, 100},     {400, 300, 100, 200, 200, 150}, {300, 400, 100, 200, 150, 200},
        {150, 120, 100, 200, 150, 120},   {90, 60, 100, 200, 150, 100},   {1000, 50, 100, 200, 200, 10},
        {400, 300, 80, 100, 100, 75},     {150, 120, 80, 100, 100, 80},   {50, 50, 80, 100, 80, 80},
        {120, 180, 80, 100, 66.67, 100},
        // No ratio to keep: a square of the lower limit.
        {0, 300, 100, 200, 100, 100},     {300, 0, 100, 200, 100, 100},   {-5, 40, 80, 100, 80, 80},
        {std::nan(""), 40, 100, 200, 100, 100},
    };
    for (const Case& c : cases) {
        // The limits are arguments, so one picture can have two right answers: 150 x 120 stays as
        // it is between 100 and 200, and becomes 100 x 80 between 80 and 100.
        const auto shown = MyMessageMediaCell::thumbnailDisplaySize(c.width, c.height, c.lower, c.upper);
        // The tolerance covers the rounded figures of the table: 120 x 180 between 80 and 100
        // gives 120 * 100 / 180 = 66.666..., written there as 66.67.
        EXPECT_NEAR(shown.width, c.shownWidth, 0.01) << c.width << " x " << c.height;
        EXPECT_NEAR(shown.height, c.shownHeight, 0.01) << c.width << " x " << c.height;
    }
}

// Two ways to get a message serve two kinds of test. message() builds a record in memory for the
// static functions that choose a cell or marks, with no screen involved, while bobSendsMedium()
// sends one so that a screen opened afterwards shows it in a real row.
class MessageCellsTest : public OneToOneChatTest {
protected:
    // Direction comes from the sender alone: the tests pass Ana's id for an outgoing message and
    // Bob's for an incoming one. The id is the same for every message made here, so these records
    // are not meant to be stored side by side.
    MyTD_Message message(const std::string& sender, const std::string& type, const std::string& messageType,
                         const std::string& fileType = "") {
        MyTD_Message made;
        made.details.messageId = "m";
        made.details.senderId = sender;
        made.details.conversation_type = type;
        made.details.message_type = messageType;
        made.media.file_type = fileType;
        return made;
    }
    // Bob sends Ana a medium of fileType with caption and a thumbnail of width × height, of fileSize.
    void bobSendsMedium(const std::string& fileType, const std::string& caption, double width, double height,
                        const std::string& fileSize = "") {
        // The current phone becomes B before the message is made and stays B afterwards, so a test
        // that goes on as somebody else has to switch again or name the phone in its calls.
        use("B");
        // The text is left empty, which leaves the caption as the words by which the tests find
        // the row. No thumbnail address is set either, only its size, so the cell can lay the
        // thumbnail out but has nothing to load.
        MyTD_Message media = newMessage("c1", "1_V_1", "", {ana_}, "MEDIA");
        media.media.file_type = fileType;
        media.media.caption = caption;
        media.media.file_size = fileSize;
        media.media.thumbnail_width = width;
        media.media.thumbnail_height = height;
        send(media);
    }
};

TEST_F(MessageCellsTest, EveryMessageGetsARowByTypeDirectionAndItsOwnConversationType) {
    struct Case {
        bool mine;
        const char* conversationType;
        const char* messageType;
        const char* fileType;
        const char* identifier;
    };
    // The kind is looked at first: a SYSTEM message gets the same cell from either side. An
    // outgoing message then has one cell per kind whatever the conversation, and an incoming one
    // drops the sender's name only in 1_V_1. An empty conversation type therefore falls on the
    // side that shows the sender.
    const Case cases[] = {
        {true, "1_V_1", "SYSTEM", "", Chat::kCellSystem},
        {false, "PUBLIC_GROUP", "SYSTEM", "", Chat::kCellSystem},
        {true, "1_V_1", "TEXT", "", Chat::kCellText_Out},
        {true, "PRIVATE_GROUP", "MEDIA", "IMAGE", Chat::kCellMediaImage_Out},
        {true, "1_V_1", "MEDIA", "VIDEO", Chat::kCellMediaVideo_Out},
        {true, "1_V_1", "MEDIA", "XLS", Chat::kCellMediaDoc_Out},
        {false, "1_V_1", "TEXT", "", Chat::kCellText_In_NoSender},
        {false, "1_V_1", "MEDIA", "IMAGE", Chat::kCellMediaImage_In_NoSender},
        {false, "1_V_1", "MEDIA", "VIDEO", Chat::kCellMediaVideo_In_NoSender},
        {false, "1_V_1", "MEDIA", "PDF", Chat::kCellMediaDoc_In_NoSender},
        {false, "PRIVATE_GROUP", "TEXT", "", Chat::kCellText_In},
        {false, "PUBLIC_GROUP", "MEDIA", "IMAGE", Chat::kCellMediaImage_In},
        {false, "PRIVATE_GROUP", "MEDIA", "VIDEO", Chat::kCellMediaVideo_In},
        {false, "PUBLIC_GROUP", "MEDIA", "PPT", Chat::kCellMediaDoc_In},
        {false, "", "MEDIA", "OTHER", Chat::kCellMediaDoc_In},
        // No cell of their own: a media kind the cells do not know is a document, any other type a notice.
        {false, "1_V_1", "MEDIA", "AUDIO", Chat::kCellMediaDoc_In_NoSender},
        {true, "PRIVATE_GROUP", "MEDIA", "AUDIO", Chat::kCellMediaDoc_Out},
        {false, "1_V_1", "POLL", "", Chat::kCellSystem},
        {false, "1_V_1", "", "", Chat::kCellSystem},
    };
    for (const Case& c : cases) {
        // The conversation type travels inside the message, and nothing else tells the function
        // which conversation it is, so a wrong type in the record would give the wrong cell.
        const auto made = message(c.mine ? ana_ : bob_, c.conversationType, c.messageType, c.fileType);
        // The identifiers are C strings, so EXPECT_STREQ is needed to compare their characters;
        // EXPECT_EQ would compare the two addresses.
        EXPECT_STREQ(Chat::cellIdentifierFor(made), c.identifier)
            << c.mine << " " << c.conversationType << " " << c.messageType << " " << c.fileType;
    }
}

TEST_F(MessageCellsTest, OutgoingMarksFollowStatusAndReceiptsAndAFailedMessageShowsTheErrorMark) {
    struct Case {
        bool mine;
        const char* type;
        const char* status;
        const char* bobsReceipt;  // "" for no recipients
        // Most rows give three values, which leaves the fourth, the error mark, at its default.
        // The two FAILED rows set it, and there the other three are off.
        MessageDeliveryMarks marks;
    };
    // In 1_V_1 the third mark waits for a READ receipt, and RECEIVED changes nothing. A public
    // group without receipts shows the second and third marks even while SENDING, yet FAILED still
    // overrides that. Incoming messages show no marks, not even a failure, and neither does a
    // status the marks do not know, such as READ or an empty one.
    const Case cases[] = {
        {false, "1_V_1", "SENT", "PENDING", {}},
        {true, "1_V_1", "SENDING", "PENDING", {true, false, false}},
        {true, "1_V_1", "SENT", "PENDING", {false, true, false}},
        {true, "1_V_1", "SENT", "RECEIVED", {false, true, false}},
        {true, "1_V_1", "SENT", "READ", {false, true, true}},
        {true, "PUBLIC_GROUP", "SENDING", "", {false, true, true}},
        {true, "PUBLIC_GROUP", "FAILED", "", {false, false, false, true}},
        {true, "1_V_1", "FAILED", "PENDING", {false, false, false, true}},
        {false, "1_V_1", "FAILED", "PENDING", {}},
        {true, "1_V_1", "READ", "PENDING", {}},
        {true, "1_V_1", "", "PENDING", {}},
    };
    for (const Case& c : cases) {
        auto made = message(c.mine ? ana_ : bob_, c.type, "TEXT");
        made.status = c.status;
        // This tests the first character, so an empty string adds no recipient at all, which is
        // different from a recipient whose status is empty.
        if (*c.bobsReceipt) {
            MyTD_Message_Recipient recipient;
            recipient.userId = bob_;
            recipient.status = c.bobsReceipt;
            made.recipients.insertUpdateRecipient(recipient);
        }
        MessageDeliveryMarks marks;
        // The result is written to a local of the test and compared on the next line, so this
        // relies on onMain having finished the block when it returns.
        robot("A").onMain([&] { marks = MessageDeliveryMarks::of(made); });
        EXPECT_EQ(marks, c.marks) << c.mine << " " << c.type << " " << c.status << " " << c.bobsReceipt;
    }
}

TEST_F(MessageCellsTest, LongTextsAndUnbrokenWordsShowWhole) {
    // Twenty thousand letters without a space give the label no word boundary to wrap at, so it
    // has to break inside the word. The second text covers ordinary wrapping with 2000 words,
    // 16,890 characters counting the spaces.
    const std::string longText(20000, 'a');
    std::string words;
    for (int n = 0; n < 2000; ++n) words += "word" + std::to_string(n) + " ";
    use("B");
    send(newMessage("c1", "1_V_1", longText, {ana_}));
    world_.advance(1000);
    send(newMessage("c1", "1_V_1", words, {ana_}));
    auto screen = open("A", "c1");
    ASSERT_EQ(screen->getAllMessagesShown().size(), 2u);
    for (int row = 0; row < 2; ++row) {
        // A table has cells for the rows on screen, and either of these rows may be taller than
        // the screen, so each is scrolled to the top before its cell is asked for. Without
        // animation the position is final when the call returns.
        robot("A").onMain([&] { screen->tableView()->scrollToRow({0, row}, platform::ui::TableView::ScrollPosition::Top, false); });
        // The text is taken from the screen's own list at the same index, so the check does not
        // depend on which of the two messages comes first.
        const std::string text = screen->getAllMessagesShown()[static_cast<size_t>(row)].details.text;
        auto cell = visibleCell("A", screen, text);
        ASSERT_TRUE(cell) << row;
        robot("A").onMain([&] {
            const auto label = cell->textView();
            EXPECT_EQ(label->text(), text);
            // Zero means no limit on the number of lines; a positive value would cut the text at
            // that line.
            EXPECT_EQ(label->numberOfLines(), 0);
            // The label has room for every line its text needs, and the row for the label.
            EXPECT_GE(label->frame().height(), label->sizeThatFits({label->frame().width(), 1e9}).height - 0.5);
            // This keeps the check above from passing on a text measured as a few lines: 20,000
            // characters fill over 100 lines unless a line holds 200 of them.
            EXPECT_GT(label->frame().height(), 100 * platform::ui::TextMetric::lineHeight(label->font()));
            EXPECT_GE(screen->tableView()->rectForRow({0, row}).height(), label->frame().maxY());
        });
    }
}

TEST_F(MessageCellsTest, ASystemMessageShowsItsTimeAndTextOnTwoLinesInARoundedBox) {
    use("B");
    const MyTD_Message notice = newNotice("c1", "1_V_1");
    send(notice);
    auto screen = open("A", "c1");
    // The cell is kept outside the lambda so that the ASSERT can stand in the test body: inside
    // the lambda it would leave the lambda alone, and the test would run on with a null cell.
    std::shared_ptr<MyMessage_System_TableViewCell> cell;
    robot("A").onMain([&] {
        // The cast gives null for any other cell class, so the assertion after it also proves that
        // the row uses the system cell.
        cell = std::dynamic_pointer_cast<MyMessage_System_TableViewCell>(screen->tableView()->cellForRow({0, 0}));
    });
    ASSERT_TRUE(cell);
    // The World starts at 00:00 UTC and the notice was stamped moments later.
    EXPECT_EQ(cell->textView()->text(), "00:00\n" + notice.details.text);
    EXPECT_EQ(cell->textView()->cornerRadius(), MyMessage_System_TableViewCell::kCornerRadius);
}

TEST_F(MessageCellsTest, AMessageSentAtTenShowsTenOnBothPhonesAndTheHeaderTheLastOnlineTime) {
    // The World starts on 13 December 2025 at 00:00 UTC, the zone of every test phone.
    constexpr int64_t kTenOClock = 1765620000000;        // 10:00 UTC
    constexpr int64_t kBobLastOnline = 1765618260000;    // 09:31 UTC
    setCloud("users/" + bob_ + "/public/status", {{"last_online_timestamp", kBobLastOnline}});
    // The clock is moved by the distance still missing, not by a flat ten hours, because whatever
    // time the fixture has already used would push the messages past 10:00.
    world_.advance(kTenOClock - world_.world().nowMs());
    auto onA = open("A", "c1");
    auto onB = open("B", "c1");
    typeAndSend("A", "ten o'clock");
    use("B");
    // The text comes from one notice and the next line sends another, so finding the row by this
    // text relies on newNotice giving the same words both times.
    const std::string joined = newNotice("c1", "1_V_1").details.text;
    send(newNotice("c1", "1_V_1"));
    settle();
    // The same message is outgoing on A and incoming on B, so the loop checks the time label of
    // both kinds of cell.
    for (const auto& [phoneName, screen] : {std::pair{"A", onA}, std::pair{"B", onB}}) {
        use(phoneName);
        settle();
        auto cell = visibleCell(phoneName, screen, "ten o'clock");
        ASSERT_TRUE(cell) << phoneName;
        auto notice = visibleCell<MyMessage_System_TableViewCell>(phoneName, screen, joined);
        ASSERT_TRUE(notice) << phoneName;
        robot(phoneName).onMain([&] {
            EXPECT_EQ(cell->timeLabel()->text(), "10:00") << phoneName;
            EXPECT_EQ(notice->textView()->text(), "10:00\n" + joined) << phoneName;
        });
    }
    // The loop ends with B as the current phone; A has to be current again for the checks on its
    // header.
    use("A");
    EXPECT_EQ(onA->header()->titleDetails()->text(), "Ultimo accesso: 09:31");
}

TEST_F(MessageCellsTest, APictureShowsItsPlaceholderAtDisplaySizeThenItsThumbnailAndBadge) {
    use("B");
    const platform::media::Image picture(400, 300, platform::media::Rgba{200, 30, 30, 255});
    // The thumbnail has its own size, smaller than the picture's, and the cell is laid out from
    // it: 120 x 90 grows by 100/90 to 133.33 x 100. The picture's 400 x 300 would have given 200 x
    // 150 under the same limits of 100 and 200.
    const platform::media::Image thumbnail(120, 90, platform::media::Rgba{200, 30, 30, 255});
    Answered<MyTD_Message> sent;
    messages().sendMessageMedia("the view", *picture.encodePng().value, *thumbnail.encodePng().value, "IMAGE", "c1",
                                sent.completion());
    world_.drain();
    ASSERT_FALSE(sent.error);

    use("A");
    // The screen is pushed by hand and given only 20 ms, because the first checks concern the cell
    // before everything has settled. The frame must already be right then, or the row would change
    // size when the thumbnail arrives.
    auto screen = stack("A").push([&] { return platform::ui::ViewController::create<Chat>("c1"); });
    world_.advance(20);
    auto cell = visibleCell<MyMessage_MediaImage_In_NoSender_TableViewCell>("A", screen, "the view");
    ASSERT_TRUE(cell);
    // The thumbnail of 120 x 90 shows at 133.33 x 100 from the start.
    robot("A").onMain([&] {
        EXPECT_NEAR(cell->thumbnail()->frame().width(), 133.33, 0.01);
        EXPECT_NEAR(cell->thumbnail()->frame().height(), 100, 0.01);
    });
    settle();
    robot("A").onMain([&] {
        EXPECT_TRUE(cell->thumbnailLoading()->hidden());
        ASSERT_TRUE(cell->thumbnail()->image());
        // The colour tells the loaded thumbnail from the placeholder, which is an image too. The
        // extra parentheses keep the macro from splitting its argument at the commas inside the
        // braces.
        EXPECT_EQ(cell->thumbnail()->image()->pixel(10, 10), (platform::media::Rgba{200, 30, 30, 255}));
        // The test never downloads the picture itself on A, so the download mark and the size stay
        // up although the thumbnail has loaded.
        EXPECT_FALSE(cell->downloadIcon()->hidden());
        EXPECT_FALSE(cell->downloadInfo()->hidden());
        EXPECT_EQ(cell->downloadInfo()->text(), platform::format("  %@  ", {cell->getMessage().media.file_size}));
        EXPECT_EQ(cell->downloadInfo()->cornerRadius(), cell->downloadInfo()->frame().height() / 2);
    });
    stack("A").snapshot("conversation_picture.png");
}

// A document's first page shows 66.67 points wide, narrower than its size badge: the badge shows the whole
// size all the same ("  885 bytes  ", 13 characters of 6.6 points), inside the attachment.
TEST_F(MessageCellsTest, TheSizeBadgeOfANarrowPageShowsTheWholeSize) {
    // A document's thumbnail follows tighter limits than a picture's: 120 x 180 shrinks by 100/180
    // to 66.67 x 100, as with limits of 80 and 100. Limits of 100 and 200 would have left it
    // unchanged.
    bobSendsMedium("PDF", "report.pdf", 120, 180, "885 bytes");
    auto screen = open("A", "c1");
    auto cell = visibleCell<MyMessageMediaCell>("A", screen, "report.pdf");
    ASSERT_TRUE(cell);
    robot("A").onMain([&] {
        const auto badge = cell->downloadInfo();
        ASSERT_FALSE(badge->hidden());
        EXPECT_EQ(frameText(cell->thumbnail()->frame()), "0 0 66.67 100");
        // The badge starts 4 points from the left and ends at 89.8, past the page's right edge at
        // 66.67. Its bottom is at 78 + 18 = 96, 4 points above the bottom of the page.
        EXPECT_EQ(frameText(badge->frame()), "4 78 85.8 18");
        // An empty result means that no cut was found. Both the direct parent and the whole cell
        // are checked, since the text could fit one and still be cut by the other.
        EXPECT_EQ(textCutProblem(*badge, *badge->superview()), "");
        EXPECT_EQ(textCutProblem(*badge, *cell), "");
    });
}

TEST_F(MessageCellsTest, AThumbnailThatCannotBeHadStopsItsSpinnerAndKeepsThePlaceholder) {
    bobSendsMedium("IMAGE", "lost", 80, 80);
    auto screen = open("A", "c1");
    auto cell = visibleCell<MyMessageMediaCell>("A", screen, "lost");
    ASSERT_TRUE(cell);
    robot("A").onMain([&] {
        // Hidden and not animating are separate states, so both are checked: a spinner could be
        // hidden and still run.
        EXPECT_TRUE(cell->thumbnailLoading()->hidden());
        EXPECT_FALSE(cell->thumbnailLoading()->animating());
        ASSERT_TRUE(cell->thumbnail()->image());
        // The sender declared 80 x 80, and the lower limit raises it to 100 x 100, so the size
        // holds even though no thumbnail ever comes.
        EXPECT_EQ(cell->thumbnail()->frame().size, (platform::ui::Size{100, 100}));
    });
}

// A group needs members of its own choosing, so these tests start from the plain chat fixture and
// not from the one-to-one conversation.
class GroupCellsTest : public ChatScreenTest {};

TEST_F(GroupCellsTest, InAPrivateGroupEachMessageShowsItsSendersName) {
    const std::string bob = addMember("B", "bob@example.com", "Bob", "Bianchi");
    const std::string cleo = addMember("C", "cleo@example.com", "Cleo", "Conti");
    const std::string ana = addMember("A", "ana@example.com", "Ana", "Rossi");
    share("g1", "PRIVATE_GROUP", {{"A", ana}, {"B", bob}, {"C", cleo}});
    // Through the send road, which names the sender in the message.
    for (const auto& [phoneName, text] : {std::pair{"B", "from bob"}, std::pair{"C", "from cleo"}}) {
        use(phoneName);
        world_.advance(1000);
        Answered<MyTD_Message> sent;
        messages().sendMessageText(text, "g1", sent.completion());
        world_.drain();
        ASSERT_FALSE(sent.error);
    }

    auto screen = open("A", "g1");
    // Asking for this cell class is part of the check: the variant without a sender would not be
    // found here, and sender() would have nothing to show.
    auto fromBob = visibleCell<MyMessage_Text_In_TableViewCell>("A", screen, "from bob");
    auto fromCleo = visibleCell<MyMessage_Text_In_TableViewCell>("A", screen, "from cleo");
    ASSERT_TRUE(fromBob);
    ASSERT_TRUE(fromCleo);
    EXPECT_EQ(fromBob->sender()->text(), "Bob Bianchi");
    EXPECT_EQ(fromCleo->sender()->text(), "Cleo Conti");
    EXPECT_TRUE(screen->header()->titleCentered()->hidden());
    stack("A").snapshot("conversation_private_group.png");
}

}  // namespace
}  // namespace tandivo::test
