// The chat screens' title view: the status line under the name wraps onto a second line before it is
// cut, so a time of last access shows whole.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine_ui/ChatStatusTitle.h"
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

}  // namespace
}  // namespace tandivo::test
