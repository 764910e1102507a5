// Sending from the conversation screen: the bar, offline sends and their rows, the header offline.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_view.h"
#include "tests/messaging_ui/chat_screen_fixture.h"

namespace tandivo::test {
namespace {

// Tests the path of a text from Ana's input bar to her message list, the log and Bob's phone, and
// how the bar, the table and the keyboard share the height. use() picks the phone whose tables are
// read or written, and settle() has to run before results are examined, since sending, delivery
// and layout finish later. The layout tests measure on the main thread and compare the bar's edge
// and the table's bottom inset with the keyboard's height.
class ConversationSendingTest : public OneToOneChatTest {
protected:
    // Reads the growing view "inputField", while typing and tapping go to "inputTextView".
    std::string barText() { return robot("A").find<platform::ui::GrowingTextView>("inputField")->text(); }

    // Bob's stored messages of c1 with text.
    size_t bobHas(const std::string& text) {
        // Switches to Bob's phone to read its table and then back to Ana's, so callers continue on
        // A whichever phone was in use before.
        use("B");
        size_t count = 0;
        for (const MyTD_Message& message : messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())) {
            // Counts exact matches, so a result of 1 shows both that the text arrived and that it
            // was not delivered twice.
            count += message.details.text == text ? 1 : 0;
        }
        use("A");
        return count;
    }

    // Ana opens c1 on twenty lines from Bob she has read, so it opens at the last one.
    std::shared_ptr<MyConversationChatViewController> openOnTwentyReadLines() {
        use("B");
        std::vector<std::string> ids;
        for (int n = 1; n <= 20; ++n) ids.push_back(send(newMessage("c1", "1_V_1", "line " + std::to_string(n), {ana_})));
        use("A");
        // Runs after use("A"), so the lines are marked as read in Ana's own table. Unread lines
        // could make the screen open at another position.
        for (const std::string& id : ids) messageTable().insertUpdateMessageWithNewStatus(id, "READ");
        return open("A", "c1");
    }
};

// Going offline with the screen open: the header's own answers (last online, participants) come back from
// the store and must not hide the offline notice again.
TEST_F(ConversationSendingTest, GoingOfflineWhileOpenTheHeaderKeepsSayingSoUntilBackOnline) {
    share("g1", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    use("A");
    // Both kinds of conversation are tried because the header's line has a different source in
    // each: last online for c1, participants for g1.
    for (const char* conversationId : {"c1", "g1"}) {
        SCOPED_TRACE(conversationId);
        auto screen = open("A", conversationId);
        const auto details = screen->header()->titleDetails();
        // Kept to compare with later: back online, the header must return to exactly this text,
        // not just to something other than the notice.
        const std::string online = details->text();
        EXPECT_NE(online, "Non connesso");
        EXPECT_FALSE(online.empty());

        setOnline(false);
        settle();
        EXPECT_EQ(details->text(), "Non connesso");
        EXPECT_FALSE(details->hidden());

        setOnline(true);
        settle();
        EXPECT_EQ(details->text(), online);
        robot("A").onMain([&] { stack("A").navigation->pop(false); });
        settle();
    }
}

TEST_F(ConversationSendingTest, OfflineTheHeaderSaysSoAndASendKeepsItsTextAndNeverSpins) {
    // Offline before the screen opens, so the notice has to be there from the start and not as a
    // reaction to a change.
    setOnline(false);
    auto screen = open("A", "c1");
    EXPECT_EQ(screen->header()->titleDetails()->text(), platform::localizedString("strlocDisconnected"));
    EXPECT_FALSE(screen->header()->titleDetails()->hidden());

    typeAndSend("A", "are you there");
    auto alert = robot("A").alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), platform::localizedString("strlocAlertErrorTitle"));
    EXPECT_EQ(alert->message(), platform::localizedString("strlocErrorConnection"));
    EXPECT_EQ(logLinesWith(log_, "MESSAGE NOT SENT - ERROR: "), 1u);
    stack("A").snapshot("conversation_offline_alert.png");
    ASSERT_TRUE(robot("A").tapAlertButton("Ok"));
    // The refused text stays in the bar, which is what the second tap on the send button relies on
    // below.
    EXPECT_EQ(barText(), "are you there");

    setOnline(true);
    settle();
    EXPECT_NE(screen->header()->titleDetails()->text(), platform::localizedString("strlocDisconnected"));
    use("B");
    // A new message from Bob makes the list load newer rows, and the failed one comes in with
    // them.
    send(newMessage("c1", "1_V_1", "back again?", {ana_}));
    use("A");
    settle();
    // The failed row is listed with the next newer messages and shows the error mark, beside its time.
    ASSERT_EQ(shownTexts(screen), (std::vector<std::string>{"are you there", "back again?"}));
    auto failed = visibleCell("A", screen, "are you there");
    EXPECT_EQ(marks(*failed), "error");
    robot("A").onMain([&] {
        // Both frames are converted to window coordinates, because rectangles of different views
        // cannot be compared in their own coordinates.
        const auto mark = failed->sentFlagError()->convertToWindow(failed->sentFlagError()->bounds());
        const auto time = failed->timeLabel()->convertToWindow(failed->timeLabel()->bounds());
        EXPECT_GE(mark.minX(), time.maxX());
        EXPECT_EQ(mark.minY(), time.minY());
        EXPECT_EQ(mark.width(), 15);
        // The bubbles stand apart with no line under their rows: the row's last line of pixels is empty
        // beside the bubble.
        const auto drawn = platform::ui::Snapshot::render(*failed, 1);
        EXPECT_EQ(drawn.pixel(40, drawn.height() - 1).a, 0);
    });

    // Nothing is typed again: the bar still holds the text from the failed attempt.
    ASSERT_TRUE(robot("A").tap("sendButton"));
    settle();
    EXPECT_EQ(barText(), "");
    EXPECT_EQ(logLinesWith(log_, "MESSAGE SENT - SUCCESS"), 1u);
    // One copy on Bob's phone: the failed attempt did not reach him as well.
    EXPECT_EQ(bobHas("are you there"), 1u);
}

TEST_F(ConversationSendingTest, WhitespaceShowsTheSendButtonButSendsNothing) {
    auto screen = open("A", "c1");
    EXPECT_TRUE(robot("A").find("sendButton")->hidden());
    ASSERT_TRUE(robot("A").type("inputTextView", "  \n "));
    // The button reacts to the field not being empty, whereas sending looks at the trimmed text;
    // spaces and a line break satisfy the first and not the second.
    EXPECT_FALSE(robot("A").find("sendButton")->hidden());
    ASSERT_TRUE(robot("A").tap("sendButton"));
    settle();
    // Nothing was sent, so the bar is not emptied either.
    EXPECT_EQ(barText(), "  \n ");
    EXPECT_TRUE(messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all()).empty());

    robot("A").onMain([&] { screen->inputPanel()->clearInputField(); });
    EXPECT_TRUE(robot("A").find("sendButton")->hidden());
}

TEST_F(ConversationSendingTest, TheTextIsSentTrimmed) {
    auto screen = open("A", "c1");
    // Line breaks and spaces are removed at both ends, while the space between the two words
    // stays.
    typeAndSend("A", "\n  hi there \n");
    EXPECT_EQ(shownTexts(screen), std::vector<std::string>{"hi there"});
}

TEST_F(ConversationSendingTest, TheBarGrowsToSevenLinesThenScrollsAndRidesTheKeyboard) {
    auto screen = openOnTwentyReadLines();
    EXPECT_EQ(shownTexts(screen).back(), "line 20") << "sent within one millisecond, shown in sending order";
    stack("A").snapshot("conversation_bar_one_line.png");

    ASSERT_TRUE(robot("A").tap("inputTextView"));
    settle();
    const auto bar = screen->inputPanel();
    const double keyboard = screen->keyboardHeight();
    ASSERT_GT(keyboard, 0);
    double areaHeight = 0;
    robot("A").onMain([&] { areaHeight = screen->containerAll()->bounds().height(); });
    // The bar's lower edge sits on the keyboard's top: the area's height less the keyboard's.
    EXPECT_EQ(bar->frame().maxY(), areaHeight - keyboard);
    EXPECT_EQ(bar->frame().height(), MyConversationInput::kBaseHeight);
    double inset = 0;
    robot("A").onMain([&] { inset = screen->tableView()->contentInset().bottom; });
    // At its base height the bar adds nothing to the inset; just the keyboard counts. Growth
    // beyond that height is added further down.
    EXPECT_EQ(inset, keyboard);
    // The last message stays in view above the keyboard.
    const int last = static_cast<int>(screen->getAllMessagesShown().size()) - 1;
    double visible = 0;
    // The part of the table left uncovered is its height less the bottom inset. The last row must
    // end within it, with half a point allowed for rounding.
    robot("A").onMain([&] { visible = screen->tableView()->bounds().height() - inset; });
    EXPECT_LE(rowInView("A", screen, last).second, visible + 0.5);

    // Eight line breaks make nine lines, two more than the cap of seven: the field reports nine
    // but takes the height of seven, and the rest scrolls.
    ASSERT_TRUE(robot("A").type("inputTextView", "1\n2\n3\n4\n5\n6\n7\n8\n9"));
    settle();
    const auto field = bar->inputField();
    EXPECT_EQ(field->maxNumberOfLines(), 7);
    EXPECT_EQ(field->textLines(), 9);
    EXPECT_EQ(field->frame().height(), field->heightForLines(7));
    EXPECT_EQ(bar->frame().height(), bar->heightForInputFieldHeight(field->heightForLines(7)));
    EXPECT_EQ(bar->frame().maxY(), areaHeight - keyboard);
    robot("A").onMain([&] { inset = screen->tableView()->contentInset().bottom; });
    // The inset grows by as much as the bar did, so rows are not hidden behind the taller bar.
    EXPECT_EQ(inset, keyboard + bar->frame().height() - MyConversationInput::kBaseHeight);
    stack("A").snapshot("conversation_bar_at_cap.png");
    // Scrolled to its last line, the field clips its text inside its border: nothing dark in the field's
    // top 2 points, where its border is drawn (the field starts 9 points down, 41 in).
    robot("A").onMain([&] {
        const auto drawn = platform::ui::Snapshot::render(*bar, 2);
        int darkest = 0xFF;
        // Rendered at scale 2, so 9 points down is pixel row 18 and two points cover rows 18 to
        // 21. Across, it starts 4 pixels inside the field's left edge at 82, so columns 86 to 141
        // are examined.
        for (int y = 18; y < 22; ++y) {
            for (int x = 2 * 41 + 4; x < 2 * 41 + 60; ++x) darkest = std::min<int>(darkest, drawn.pixel(x, y).r);
        }
        // darkest starts at 0xFF and keeps the lowest red value found; a text pixel showing
        // through would pull it down to 0x60 or below.
        EXPECT_GT(darkest, 0x60);
    });

    ASSERT_TRUE(robot("A").tap("sendButton"));
    settle();
    // Sending empties the field, so the bar returns to one line and the inset to the keyboard's
    // height alone.
    EXPECT_EQ(bar->frame().height(), MyConversationInput::kBaseHeight);
    robot("A").onMain([&] { inset = screen->tableView()->contentInset().bottom; });
    EXPECT_EQ(inset, keyboard);

    // Tapping the messages puts the keyboard away.
    ASSERT_TRUE(robot("A").tap("tableView"));
    settle();
    EXPECT_EQ(screen->keyboardHeight(), 0);
    EXPECT_EQ(bar->frame().maxY(), areaHeight);
}

// With the keyboard up, a message that comes in (or goes out) is scrolled to sit on the bar, not behind it.
TEST_F(ConversationSendingTest, WithTheKeyboardUpTheNewestRowEndsAboveTheBar) {
    auto screen = openOnTwentyReadLines();
    ASSERT_TRUE(robot("A").tap("inputTextView"));
    settle();
    ASSERT_GT(screen->keyboardHeight(), 0);

    const auto newestRowAndBar = [&](const std::string& text) {
        // The pair stays at -1 when the row is not visible, which the ASSERT_GT checks below turn
        // into a clear failure.
        std::pair<double, double> found{-1, -1};
        auto cell = visibleCell("A", screen, text);
        if (!cell) return found;
        robot("A").onMain([&] {
            const auto bar = screen->inputPanel();
            // The cell and the bar have different parents, so their edges are compared in window
            // coordinates.
            found = {cell->convertToWindow(cell->bounds()).maxY(), bar->convertToWindow(bar->bounds()).minY()};
        });
        return found;
    };
    use("B");
    send(newMessage("c1", "1_V_1", "from Bob", {ana_}));
    use("A");
    settle();
    auto [rowBottom, barTop] = newestRowAndBar("from Bob");
    ASSERT_GT(rowBottom, 0) << "the newest row is not in view";
    // Equality is stricter than not overlapping: the row must end exactly at the bar's top, with
    // no gap.
    EXPECT_DOUBLE_EQ(rowBottom, barTop);

    typeAndSend("A", "from Ana");
    std::tie(rowBottom, barTop) = newestRowAndBar("from Ana");
    ASSERT_GT(rowBottom, 0) << "the newest row is not in view";
    EXPECT_DOUBLE_EQ(rowBottom, barTop);
}

TEST_F(ConversationSendingTest, AFloatingKeyboardCoversNothing) {
    auto screen = open("A", "c1");
    ASSERT_TRUE(robot("A").tap("inputTextView"));
    settle();
    // Confirms that the docked keyboard did take up height, so the zero after floating is a change
    // and not the starting state.
    ASSERT_GT(screen->keyboardHeight(), 0);
    ASSERT_TRUE(robot("A").floatKeyboard({20, 200, 335, 200}));
    settle();
    EXPECT_EQ(screen->keyboardHeight(), 0);
    double areaHeight = 0;
    robot("A").onMain([&] { areaHeight = screen->containerAll()->bounds().height(); });
    // With nothing covered, the bar goes back to the bottom of the area although the keyboard is
    // still up.
    EXPECT_EQ(screen->inputPanel()->frame().maxY(), areaHeight);
}

// The limit is exclusive: a height of exactly 480 still gives five lines, and 480.5 gives seven at
// the same width. An empty size falls on the five-line side.
TEST(MyConversationInputLines, SevenLinesOnlyInAnAreaTallerThan480Points) {
    EXPECT_EQ(MyConversationInput::maxNumberOfLinesForSize({320, 480}), 5);
    EXPECT_EQ(MyConversationInput::maxNumberOfLinesForSize({320, 480.5}), 7);
    EXPECT_EQ(MyConversationInput::maxNumberOfLinesForSize({0, 0}), 5);
}

}  // namespace
}  // namespace tandivo::test
