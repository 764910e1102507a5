// The chat screens' title view: the status line under the name wraps onto a second line before it is
// cut, so a time of last access shows whole, and the texts keep clear of the spinner.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine_ui/ChatStatusTitle.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "tests/support/ui/text_shown.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

TEST_F(UiTest, TheStatusLineWrapsOntoASecondLineBeforeItIsCut) {
    struct Case {
        const char* status;
        size_t lines;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"online", 1, true},
        {"ultimo accesso pochi secondi fa", 1, true},
        {"ultimo accesso Mercoledì 17 Settembre, 10:00", 2, true},
        {"Ada, Bruno, Carla, Dario, Elena, Franco, Giulia, Ines, Luca, Marta, Nino", 2, false},
    };
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.status);
        onMain([&] {
            auto title = std::make_shared<tandivo::chat::ChatStatusTitle>();
            title->statusLabel->setText(shown.status);
            title->layoutIfNeeded();
            EXPECT_EQ(title->statusLabel->textLayout().lines.size(), shown.lines);
            EXPECT_EQ(textCutProblem(*title->statusLabel, *title).empty(), shown.whole)
                << textCutProblem(*title->statusLabel, *title);
            EXPECT_FALSE(title->usernameButton->frame().intersects(title->statusLabel->frame()));
        });
    }
}

// Offline, a presence report may still write a time of last access under the spinner: the texts give the
// spinner room while it turns, the status wrapping to keep whole, and take the width back when it stops.
TEST_F(UiTest, TheTextsKeepClearOfTheSpinnerWhileItTurns) {
    onMain([&] {
        auto title = std::make_shared<tandivo::chat::ChatStatusTitle>();
        title->statusLabel->setText("ultimo accesso pochi secondi fa");
        title->showActivity(true);
        title->layoutIfNeeded();
        EXPECT_TRUE(title->activityIndicator->animating());
        EXPECT_FALSE(title->activityIndicator->frame().intersects(title->statusLabel->frame()));
        EXPECT_FALSE(title->activityIndicator->frame().intersects(title->usernameButton->frame()));
        EXPECT_EQ(textCutProblem(*title->statusLabel, *title), "");
        EXPECT_EQ(title->statusLabel->textLayout().lines.size(), 2u);

        title->showActivity(false);
        title->layoutIfNeeded();
        EXPECT_TRUE(title->activityIndicator->hidden());
        EXPECT_FALSE(title->activityIndicator->animating());
        EXPECT_EQ(title->statusLabel->textLayout().lines.size(), 1u);
    });
}

}  // namespace
}  // namespace tandivo::test
