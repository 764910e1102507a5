// The conversation screen's own header: the second line (last-online time, participants, offline notice)
// shows whole, on a second line of smaller text when one is not enough, and ends in "…" only past two.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "messaging_ui/MyConversationHeader.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/text_shown.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using platform::ui::Rect;

// A two-line header 375 points wide whose back button reads "Back" (4 × 9 + 16 = 52 points): the titles
// start at 4 + 52 + 4 + 36 + 8 = 104 and end at 375 - 4 - 44 - 44 - 4 = 279, 175 points.
std::shared_ptr<MyConversationHeader> headerShowing(const std::string& details) {
    auto header = std::make_shared<MyConversationHeader>();
    header->headerButtonLeft()->setTitle("Back");
    header->setFrame(Rect(0, 0, 375, MyConversationHeader::kHeight));
    header->setTwoLines(true);
    header->titleUp()->setText("Bob Bianchi");
    header->setDetails(details);
    header->layoutIfNeeded();
    return header;
}

TEST_F(UiTest, TheHeaderButtonsLeaveTheTitlesTheWidthBetweenThem) {
    onMain([&] {
        auto header = headerShowing("Ultimo accesso: 10:00");
        EXPECT_EQ(frameText(header->headerButtonLeft()->frame()), "4 20 52 44");
        EXPECT_EQ(frameText(header->headerIcon()->frame()), "60 24 36 36");
        EXPECT_EQ(frameText(header->headerButtonRight()->frame()), "283 20 44 44");
        EXPECT_EQ(frameText(header->headerButtonDetails()->frame()), "327 20 44 44");
        EXPECT_EQ(header->titleUp()->frame().minX(), 104);
        EXPECT_EQ(header->titleUp()->frame().width(), 175);
    });
}

// A one-line title (a post's discussion) longer than its 175 points (17 characters of 10.2) takes two lines,
// and one too long for two shrinks before it is cut; never broken inside a word.
TEST_F(UiTest, TheCentredTitleTakesTwoLinesThenShrinksRatherThanCutAWord) {
    struct Case {
        const char* title;
        std::vector<std::string> lines;
        double fontSize;
    };
    const Case cases[] = {
        {"Protocollo di reparto", {"Protocollo di", "reparto"}, 17},
        // 41 characters, three lines at 17: at 13 points (7.8 a character) a line holds 22, and two do.
        {"Linee guida per la terapia anticoagulante", {"Linee guida per la", "terapia anticoagulante"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        onMain([&] {
            auto header = headerShowing("");
            header->setTwoLines(false);
            header->titleCentered()->setText(c.title);
            header->layoutIfNeeded();
            const auto title = header->titleCentered();
            EXPECT_EQ(title->textLayout().lineTexts(), c.lines);
            EXPECT_DOUBLE_EQ(title->shownRuns().front().font.size, c.fontSize);
            EXPECT_EQ(textCutProblem(*title, *header), "");
        });
    }
}

TEST_F(UiTest, TheHeaderDetailsLineShowsWholeOnASecondLineWhenOneIsNotEnough) {
    struct Case {
        const char* details;
        const char* name;
        const char* detailsFrame;
        size_t lines;
        bool whole;
    };
    const std::vector<Case> cases = {
        // 20 characters of 7.2 points fit 175: the name of 19.2 over one line of 14.4, centred in the bar.
        {"Ultimo accesso: 10:00", "104 25.2 175 19.2", "104 44.4 175 14.4", 1, true},
        // 29 characters do not: a name of 16.8 over two lines of 13.2, 26 characters of 6.6 points each.
        {"Ultimo accesso: 10:00 12/03/24", "104 20.4 175 16.8", "104 37.2 175 26.4", 2, true},
        {"Ana Rossi,Bob Bianchi,Cleo Conti", "104 20.4 175 16.8", "104 37.2 175 26.4", 2, true},
        {"Ana Rossi,Bob Bianchi,Cleo Conti,Dario Dini,Elena Esposito,Franco Fabbri", "104 20.4 175 16.8",
         "104 37.2 175 26.4", 2, false},
    };
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.details);
        onMain([&] {
            auto header = headerShowing(shown.details);
            const auto details = header->titleDetails();
            EXPECT_EQ(frameText(header->titleUp()->frame()), shown.name);
            EXPECT_EQ(frameText(details->frame()), shown.detailsFrame);
            EXPECT_EQ(details->textLayout().lines.size(), shown.lines);
            EXPECT_EQ(textCutProblem(*header->titleUp(), *header), "");
            const std::string problem = textCutProblem(*details, *header);
            EXPECT_EQ(problem.empty(), shown.whole) << problem;
            const std::string last = details->textLayout().lineTexts().back();
            EXPECT_EQ(last.substr(last.size() - 3) == "\u2026", !shown.whole) << last;
        });
    }
}

}  // namespace
}  // namespace tandivo::test
