// The rules every message row shares: day headers on the Device's clock and calendar, the sender's name,
// the image size, the status icons and the link colours.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatMessageCell.h"
#include "chat_engine_ui/ChatMessageLinkMatcher.h"
#include "platform/foundation/date_formatter.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "tests/support/chat_ui_fixture.h"

namespace tandivo::chat::test {
namespace {

constexpr int64_t kHourMs = 60LL * 60 * 1000;

// Checks the row rules by calling ChatMessageCell's functions with hand-made messages, without a
// table or a conversation. SetUp fixes the Device's locale and time zone first, as the day headers
// depend on both.
class ChatMessageCellTest : public ChatFixture {
protected:
    // With a fixed zone and locale, day limits, weekdays and month names do not change with the
    // machine running the tests. The words for today and yesterday are still expected in Italian.
    void SetUp() override { pinLocale(a, "en-GB", "Europe/Rome"); }

    // Sets the date and nothing else, which is all these header tests vary.
    static ChatMessage dated(int64_t date) {
        ChatMessage message;
        message.date = date;
        return message;
    }
};

TEST_F(ChatMessageCellTest, DayHeadersFollowThePreviousRowAndTheDistanceFromToday) {
    onMain([&] {
        // Noon leaves room on both sides: an hour added to it gives 13:00 on the same day, so the
        // second message stays on its predecessor's day.
        const auto noon = noonOf;
        const std::vector<ChatMessage> messages = {dated(noon(10)), dated(noon(10) + kHourMs), dated(noon(3)),
                                                   dated(noon(1)),  dated(noon(0)),            dated(noon(0) + kHourMs),
                                                   dated(noon(2))};
        const std::vector<std::string> expected = {
            platform::DateFormatter::current("dd MMM").format(noon(10)),  // first row, 10 days ago
            "",                                                             // same day as the row before
            platform::DateFormatter::current("EEEE").format(noon(3)),     // a later day, 3 days ago
            "ieri",                                                         // yesterday's translation
            "oggi",                                                         // today's translation
            "",
            "",  // an earlier day than the row before
        };
        // Each header is worked out from the whole list and a row number, since it depends on the
        // row before. Row 5, an hour after row 4, gets none, and neither does row 6, whose day
        // lies before that of row 5.
        for (size_t row = 0; row < messages.size(); ++row) {
            EXPECT_EQ(ChatMessageCell::dayHeader(messages, static_cast<int>(row)), expected[row]) << "row " << row;
        }
        // A conversation that starts today has no header on its first row, while row 4 above, also
        // of today, reads "oggi" because an older day comes before it.
        EXPECT_EQ(ChatMessageCell::dayHeader({dated(noon(0))}, 0), "") << "a first message of today";
        EXPECT_EQ(ChatMessageCell::dayHeader({dated(noon(1))}, 0), "ieri");
        // Seven days back is the last distance shown as a weekday; at eight days the header
        // becomes day and month.
        EXPECT_EQ(ChatMessageCell::dayHeader({dated(noon(7))}, 0), platform::DateFormatter::current("EEEE").format(noon(7)));
        EXPECT_EQ(ChatMessageCell::dayHeader({dated(noon(8))}, 0), platform::DateFormatter::current("dd MMM").format(noon(8)));
        // A first argument of 0 gives no header at all, even for a message three days old; with 1,
        // in the next check, there is one.
        EXPECT_EQ(ChatMessageCell::formatDateMessage(0, dated(noon(3)), 2), std::nullopt);
        EXPECT_EQ(ChatMessageCell::formatDateMessage(1, dated(noon(-2)), 2),
                  platform::DateFormatter::current("EEEE").format(noon(-2)))
            << "a day after tomorrow reads as its weekday";
    });
}

TEST_F(ChatMessageCellTest, TheSenderNameFallsBackToTheIdWhenBlank) {
    // Blanks are cut at the ends only, so the tab inside "B\tName" stays. A name of nothing but
    // blanks, the literal text "(null)", an empty name and a missing one all fall back to the
    // sender's id.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"B Name", "B Name"}, {"  B\tName \t", "B\tName"}, {" \t ", "B"}, {"(null)", "B"}, {"", "B"}, {std::nullopt, "B"},
    };
    for (const auto& [full, shown] : cases) {
        ChatMessage message;
        message.sender = "B";
        message.senderFullname = full;
        EXPECT_EQ(ChatMessageCell::displayUserOfMessage(message), shown) << full.value_or("<none>");
    }
}

TEST_F(ChatMessageCellTest, ImageViewsAre200WideAndAtMost200High) {
    // The height is 200 × height / width, at most 200: 400×200 gives 100, 200×400 would give 400
    // and is held at 200, 1000×1 gives 0.2. A width or height of zero or less gives the full
    // square, which also keeps a zero width out of the division.
    const std::vector<std::tuple<int64_t, int64_t, double>> cases = {
        {400, 200, 100}, {200, 400, 200}, {200, 200, 200}, {1000, 1, 0.2}, {0, 100, 200}, {100, 0, 200}, {-4, 2, 200}};
    for (const auto& [width, height, shown] : cases) {
        ChatMessage message;
        message.metadata->width = width;
        message.metadata->height = height;
        EXPECT_EQ(ChatMessageCell::computeImageSize(message), (platform::ui::Size{200, shown})) << width << "×" << height;
    }
    ChatMessage without;
    // A new message already has metadata, as the loop above uses it unset; it must be removed to
    // try the case without.
    without.metadata.reset();
    EXPECT_EQ(ChatMessageCell::computeImageSize(without), (platform::ui::Size{200, 200}));
}

TEST_F(ChatMessageCellTest, EachStatusHasItsIconAndOthersClearTheOneAReusedViewHad) {
    onMain([&] {
        const std::vector<std::pair<int32_t, std::optional<std::string>>> cases = {
            {0, "chat_watch.png"},   {5, "chat_watch.png"}, {100, "chat_check.png"}, {250, "chat_double_check.png"},
            {-100, "chat_failed.png"}, {50, std::nullopt}, {200, std::nullopt},       {300, "chat_double_check.png"},
        };
        for (const auto& [status, icon] : cases) {
            platform::ui::ImageView view;
            // The view first gets the failed mark, as if it came from a reused row. For 50 and
            // 200, which have no icon, the second call must then clear it and not merely leave it
            // alone.
            ChatMessage failed;
            failed.status = ChatMessage::kStatusFailed;
            ChatMessageCell::setStatusImage(failed, view);
            ChatMessage message;
            message.status = status;
            ChatMessageCell::setStatusImage(message, view);
            if (!icon) {
                EXPECT_FALSE(view.image()) << status;
                continue;
            }
            ASSERT_TRUE(view.image()) << status;
            EXPECT_TRUE(*view.image() == platform::ui::BundleImages::named(*icon)) << status;
        }
    });
}

TEST_F(ChatMessageCellTest, WebLinksAreBlueChatLinksBrownAndAnAnalysisThatDoesNotFitIsLeftOut) {
    onMain([&] {
        ChatMessage message;
        message.messageId = "m1";
        message.text = "go https://a.example or chat://room";
        // The analysis is stored under the message's id, where attributedString looks for it.
        ChatRowComponents components{{"m1", ChatMessageLinkMatcher::analyze(*message.text)}};
        platform::ui::Label label;
        label.setFont(platform::ui::Font::system(20));
        ChatMessageCell::attributedString(label, message, components);
        ASSERT_TRUE(label.attributedText());
        const auto runs = label.attributedText()->runs(label.font(), platform::ui::Color::black());
        std::map<std::string, platform::ui::Color> colours;
        // Keyed by the run's text, which works because the runs of this sentence all differ.
        for (const auto& run : runs) colours[run.text] = run.color;
        EXPECT_EQ(colours["https://a.example"], platform::ui::Color::blue());
        // The web pattern matches a chat link too, so brown here shows that the chat colour wins
        // over the blue.
        EXPECT_EQ(colours["chat://room"], (platform::ui::Color{0.6, 0.4, 0.2, 1}));
        EXPECT_EQ(colours["go "], platform::ui::Color::black());

        // The first analysis is kept per id; a shorter text shown later does not get its ranges.
        message.text = "go";
        ChatMessageCell::attributedString(label, message, components);
        // The stored link begins at unit 3 and the text now has 2 units, so nothing is coloured
        // and a single run remains.
        EXPECT_EQ(label.attributedText()->runs(label.font(), platform::ui::Color::black()).size(), 1u);

        // A message without text must empty the label, which still holds "go" from the call
        // before.
        message.text.reset();
        ChatMessageCell::attributedString(label, message, components);
        EXPECT_EQ(label.text(), "");
    });
}

}  // namespace
}  // namespace tandivo::chat::test
