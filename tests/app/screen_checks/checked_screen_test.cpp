#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/screen_checks/checked_screen.h"
#include "app/screen_checks/shown_fields.h"
#include "platform/foundation/locale_settings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_view.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// A screen of its own that a case fills with views.
class FixtureScreen : public ViewController {};

std::shared_ptr<Label> label(const std::string& text, Rect frame, int lines = 1) {
    auto made = std::make_shared<Label>(text);
    made->setFrame(frame);
    made->setNumberOfLines(lines);
    return made;
}

// A button a member can use: it has something to do on a tap.
std::shared_ptr<Button> button(const std::string& title, Rect frame) {
    auto made = std::make_shared<Button>(title);
    made->setFrame(frame);
    made->addAction(ControlEvent::TouchUpInside, [] {});
    return made;
}

std::shared_ptr<View> panel(Rect frame) {
    auto made = std::make_shared<View>(frame);
    made->setBackgroundColor(Color::white());
    return made;
}

class CheckedScreenTest : public UiTest {
protected:
    void SetUp() override { speak("it-IT"); }

    void speak(const std::string& language) {
        onMain([&] { ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({language})); });
    }

    // The problems of a fresh screen that fill made.
    std::vector<std::string> problemsOf(const std::function<void(View& screen)>& fill,
                                        const nlohmann::json& data = nlohmann::json::array(),
                                        const std::vector<std::string>& ids = {}) {
        auto screen = showAsRoot<FixtureScreen>();
        onMain([&] { fill(*screen->view()); });
        return picture(data, ids);
    }

    std::vector<std::string> picture(const nlohmann::json& data = nlohmann::json::array(),
                                     const std::vector<std::string>& ids = {}) {
        std::vector<std::string> problems;
        onMain([&] { problems = screen_checks::writeCheckedScreen(application(), world.folder() / "checked.png", data, ids); });
        return problems;
    }
};

std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& problem : problems) text += problem + "\n";
    return text;
}

// The word check's finding in problems, found (as "says \"Sent\""), or none when found is "".
void expectWords(const std::string& problems, const char* found, const std::string& shown) {
    if (*found == '\0') {
        EXPECT_EQ(problems, "") << shown;
        return;
    }
    EXPECT_NE(problems.find(std::string(found) + ", from neither the string tables nor the data"), std::string::npos)
        << shown << ": " << problems;
}

// Each check fires on a screen broken its way, naming the view and what is wrong, and keeps quiet on the
// same screen made sound. The screen is 375 × 667 points; a label's 17-point character is 10.2 points
// wide, a button's 15-point one 9.
TEST_F(CheckedScreenTest, EachCheckFindsItsFaultOnABrokenScreenAndPassesTheSoundOne) {
    struct Case {
        const char* check;
        std::function<void(View&, bool broken)> fill;
        const char* found;  // the one problem of the broken screen
    };
    const Case cases[] = {
        {"a text beyond its view",
         [](View& screen, bool broken) {
             // Two lines of 20.4 points, centred on the label: their ink is 1.7 points within each line's box.
             screen.addSubview(label("Importa una copia", {20, 100, 100, broken ? 20.0 : 44.0}, 0));
         },
         "Label \"Importa una copia\" in FixtureScreen at 20 100 100 20: its text runs 8.7 pt past the view's top edge"},
        {"a text beyond the screen",
         [](View& screen, bool broken) { screen.addSubview(label("Documenti", {broken ? 300.0 : 200.0, 100, 120, 30})); },
         "Label \"Documenti\" in FixtureScreen at 300 100 120 30: its text runs 16.8 pt past the screen's right edge"},
        {"two texts on one another",
         [](View& screen, bool broken) {
             screen.addSubview(label("Annulla", {20, 100, 100, 30}));
             screen.addSubview(label("Fine", {broken ? 80.0 : 130.0, 110, 60, 30}));
         },
         "Label \"Annulla\" in FixtureScreen at 20 100 100 30: its text lies on that of Label \"Fine\" in FixtureScreen at 80 "
         "110 60 30"},
        {"a badge over a name",
         [](View& screen, bool broken) {
             // "Discussioni" is 112.2 points wide: a badge from 100 covers its end, however opaque.
             screen.addSubview(label("Discussioni", {20, 100, 200, 30}));
             auto badge = label("1", {broken ? 100.0 : 140.0, 103, 24, 24});
             badge->setBackgroundColor(Color::red());
             screen.addSubview(badge);
         },
         "Label \"Discussioni\" in FixtureScreen at 20 100 200 30: its text lies under Label \"1\" in FixtureScreen at 100 "
         "103 24 24"},
        {"a faint pill over a text",
         [](View& screen, bool broken) {
             screen.addSubview(label("Notizie", {20, 100, 200, 30}));
             auto pill = panel({broken ? 60.0 : 120.0, 100, 60, 30});
             pill->setBackgroundColor(Color::black().withAlpha(0.2));
             screen.addSubview(pill);
         },
         "Label \"Notizie\" in FixtureScreen at 20 100 200 30: its text lies under View in FixtureScreen at 60 100 60 30"},
        {"a list resting past its end",
         [](View& screen, bool broken) {
             auto list = std::make_shared<ScrollView>();
             list->setFrame({0, 100, 375, 400});
             list->setContentSize({375, 1000});
             list->layoutIfNeeded();
             list->setContentOffset({0, broken ? 820.0 : 600.0});
             screen.addSubview(list);
         },
         "ScrollView in FixtureScreen at 0 100 375 400: rests 220 pt past the end of its content: a band shows below it"},
        {"a word broken across lines",
         [](View& screen, bool broken) {
             auto wrapped = label("video oscurato", {20, 100, broken ? 64.0 : 90.0, 90}, 0);
             wrapped->setLineBreak(LineBreak::WordWrap);
             screen.addSubview(wrapped);
         },
         "Label \"video oscurato\" in FixtureScreen at 20 100 64 90: breaks a word across lines: \"oscura / to\""},
        {"a text of several lines cut",
         [](View& screen, bool broken) {
             screen.addSubview(label("Impossibile aprire questo documento", {20, 100, 150, 70}, broken ? 2 : 3));
         },
         "Label \"Impossibile aprire questo documento\" in FixtureScreen at 20 100 150 70: its text of 2 lines is cut with "
         "\"…\""},
        {"two controls on one another",
         [](View& screen, bool broken) {
             screen.addSubview(button("Fine", {20, 200, 100, 44}));
             screen.addSubview(button("Annulla", {broken ? 100.0 : 140.0, 200, 100, 44}));
         },
         "Button \"Fine\" in FixtureScreen at 20 200 100 44: lies on Button \"Annulla\" in FixtureScreen at 100 200 100 44"},
        {"a control outside the screen",
         [](View& screen, bool broken) {
             auto toggle = std::make_shared<Switch>();
             toggle->setFrame({broken ? 340.0 : 300.0, 200, 51, 31});
             screen.addSubview(toggle);
         },
         "Switch in FixtureScreen at 340 200 51 31: lies 16 pt past the screen's right edge"},
        {"a control under another view",
         [](View& screen, bool broken) {
             screen.addSubview(button("Fine", {20, 300, 100, 44}));
             screen.addSubview(panel({broken ? 60.0 : 130.0, 290, 100, 60}));
         },
         // The panel hides the button's title too.
         "Button \"Fine\" in FixtureScreen at 20 300 100 44: its text lies under View in FixtureScreen at 60 290 100 60\n"
         "Button \"Fine\" in FixtureScreen at 20 300 100 44: lies under View in FixtureScreen at 60 290 100 60"},
        {"a number cut",
         [](View& screen, bool broken) {
             // A bold 12-point digit is 7.2 points wide: "1000" needs 28.8.
             auto count = label("1000", {20, 100, broken ? 22.0 : 40.0, 22});
             count->setFont(Font::boldSystem(12));
             screen.addSubview(count);
         },
         "Label \"1000\" in FixtureScreen at 20 100 22 22: its number \"1000\" is cut with \"…\""},
        {"a word neither from the tables nor from the data",
         [](View& screen, bool broken) {
             // A member's name (data), a string table's text and counts in a toolkit format's placeholders pass.
             screen.addSubview(label(broken ? "Bruno Bson: Photo from library"
                                            : "Bruno Bson: Foto dalla libreria, pagina 3 di 12",
                                     {20, 100, 340, 70}, 0));
         },
         "Label \"Bruno Bson: Photo from library\" in FixtureScreen at 20 100 340 70: says \"Photo\", \"from\", \"library\", from "
         "neither the string tables nor the data"},
    };
    const nlohmann::json data = {{"members", {{"b1", {{"name", "Bruno Bson"}}}}}};
    for (const Case& c : cases) {
        EXPECT_EQ(joined(problemsOf([&](View& screen) { c.fill(screen, true); }, data)), std::string(c.found) + "\n")
            << c.check;
        EXPECT_EQ(joined(problemsOf([&](View& screen) { c.fill(screen, false); }, data)), "") << c.check;
    }
}

// One rule for texts cut with "…": a bar's title, made as the headers make it, ends in "…" after two lines
// and passes; the same text cut on two lines by a label that stands for nothing shown elsewhere fails.
TEST_F(CheckedScreenTest, ATitleCutAfterTwoLinesAsTheHeadersMakeItPassesAndAnyOtherCutTextFails) {
    // 126 characters: at 17 points shrunk to 0.6 (6.12 points a character) two lines of 255 points hold 82.
    const std::string title = "Casi clinici della settimana dai reparti di cardiologia, medicina interna e pronto "
                              "soccorso con gli esami e le decisioni prese";
    ASSERT_EQ(title.size(), 126u);
    const nlohmann::json data = nlohmann::json::array({title});
    bool cut = false;
    EXPECT_EQ(joined(problemsOf(
                  [&](View& screen) {
                      auto header = BarTitle::make("pageTitle", Font::boldSystem(17));
                      header->setText(title);
                      BarTitle::place(*header, 375, 60, 315, 20, 44);
                      screen.addSubview(header);
                      const TextLayout layout = header->textLayout();
                      cut = layout.truncated && layout.lines.size() == 2;
                  },
                  data)),
              "");
    EXPECT_TRUE(cut) << "the title was not cut after two lines";
    EXPECT_EQ(joined(problemsOf([&](View& screen) { screen.addSubview(label(title, {60, 20, 255, 44}, 2)); }, data)),
              "Label \"Casi clinici della settimana dai reparti…\" in FixtureScreen at 60 20 255 44: its text of 2 lines is "
              "cut with \"…\"\n");
}

// A word longer than a whole line can only break where each line ends: a text view, which holds what members
// write, passes so; a label as narrow is too narrow for its text and fails on each break.
TEST_F(CheckedScreenTest, AWordLongerThanALineBreaksInATextViewAndFailsInALabel) {
    // At 17 points a character is 10.2 points wide: lines of 100 points hold 9, the word has 26.
    const std::string text = "vedi precipitevolissimevolmente";
    const nlohmann::json data = nlohmann::json::array({text});
    EXPECT_EQ(joined(problemsOf(
                  [&](View& screen) {
                      auto block = std::make_shared<TextView>();
                      block->setEditable(false);
                      block->setTextContainerInset({0, 0, 0, 0});
                      block->setLineFragmentPadding(0);
                      block->setText(text);
                      block->setFrame({20, 100, 100, 200});
                      screen.addSubview(block);
                  },
                  data)),
              "");
    EXPECT_EQ(joined(problemsOf(
                  [&](View& screen) {
                      auto narrow = label(text, {20, 100, 100, 200}, 0);
                      narrow->setLineBreak(LineBreak::WordWrap);
                      screen.addSubview(narrow);
                  },
                  data)),
              "Label \"vedi precipitevolissimevolmente\" in FixtureScreen at 20 100 100 200: breaks a word across lines: "
              "\"precipite / volissime\"\n"
              "Label \"vedi precipitevolissimevolmente\" in FixtureScreen at 20 100 100 200: breaks a word across lines: "
              "\"volissime / volmente\"\n");
}

// The words a screen may hold beyond the tables are the fields screens show of the stored records, never the
// codes stored beside them: a message's status, a conversation's kind, a message's type shown as words fail.
TEST_F(CheckedScreenTest, StoredCodesShownAsWordsFailAndTheShownFieldsPass) {
    const nlohmann::json cloud = {
        {"conversations",
         {{"c1",
           {{"details", {{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}, {"name", "Reparto"}}},
            {"messages",
             {{"m1", {{"status", "SENT"}, {"message_type", "IMAGE"}, {"text", "Foto del giro"}}},
              {"m2", {{"status", "OPEN"}, {"message_type", "TEXT"}, {"type", "GROUP"}}}}}}}}},
        {"users", {{"u1", {{"public", {{"details", {{"firstname", "Bruno"}, {"lastname", "Bson"}}}}}}}}}};
    const nlohmann::json data = screen_checks::shownFields(cloud, screen_checks::applicationShownFields());
    const struct {
        const char* shown;
        const char* found;  // "" when it passes
    } cases[] = {
        {"Sent", "says \"Sent\""},
        {"Group", "says \"Group\""},
        {"Image", "says \"Image\""},
        {"Text, Open", "says \"Text\", \"Open\""},
        {"Reparto: Bruno Bson", ""},
        {"Foto del giro", ""},
        // A time stored in milliseconds, and a record, shown as they are kept, though every word is the data's.
        {"Ultimo accesso: 1766016000000", "says \"1766016000000\""},
        {"Bruno Bson {\"Reparto\":\"Bruno\"}", "says \"{\"Reparto\":\""},
        {"Bruno Bson { \"Reparto\" : \"Bruno\" }", "says \"{ \"Reparto\" :\""},
        // Numbers a member reads pass: a date, a time, a price, a count, phone numbers.
        {"18/12/2026 02:01, 12,50 €, 12.345, +39 333 123 4567, 393331234567", ""},
    };
    for (const auto& c : cases) {
        expectWords(joined(problemsOf([&](View& screen) { screen.addSubview(label(c.shown, {20, 100, 300, 30})); }, data)),
                    c.found, c.shown);
    }
}

// A constant's name and a string table's key are words like any other, whatever joins them and whatever
// digits they hold: shown, they fail, as a format shown unfilled does. Numbers pass. An id the screen shows
// on purpose passes whole and standing apart; a piece of it, or it run into a word, is checked as words. An
// address in the data passes whole, and the id in its path does not pass alone.
TEST_F(CheckedScreenTest, ConstantsAndKeysShownFailAndAnIdShownOnPurposePassesOnlyWhole) {
    const std::string id = "-OgK-SXk_-wFRFhwXHET";
    const std::string address = "https://files.example.org/c/-OgK-SF-r9pJHbn-uWUP/m1.jpg";
    const nlohmann::json data = nlohmann::json::array({"Id: %@", "Reparto", address});
    const struct {
        std::string shown;
        const char* found;  // "" when it passes
    } cases[] = {
        {"PRIVATE_GROUP", "says \"PRIVATE_GROUP\""},
        {"Reparto SECTION_TYPE_ADMIN", "says \"SECTION_TYPE_ADMIN\""},
        {"strlocChat_Input_Image", "says \"strlocChat_Input_Image\""},
        {"Id: " + id, ""},
        {"Reparto (" + id + ")", ""},
        {"Id: " + id.substr(0, id.size() - 1), "says \"OgK-SXk\", \"wFRFhwXHE\""},
        {"Id: " + id + "x", "says \"OgK-SXk\", \"wFRFhwXHETx\""},
        {"Id: wFRFhwXHET", "says \"wFRFhwXHET\""},
        {"Id: -OgK-SXk_-wFRFhwXHEU", "says \"OgK-SXk\", \"wFRFhwXHEU\""},
        {"1_V_1", "says \"1_V_1\""},
        {"strlocStreaming_Layout_01", "says \"strlocStreaming_Layout_01\""},
        {"Reparto: 0a3f9c2e1b7d4e8f9a0b1c2d3e4f", "says \"0a3f9c2e1b7d4e8f9a0b1c2d3e4f\""},
        {"Id: %@", "says \"%@\""},
        {"Reparto: 3 di 12, 15/01/2026 10:30", ""},
        {address, ""},
        {"Reparto -OgK-SF-r9pJHbn-uWUP", "says \"OgK-SF-r9pJHbn-uWUP\""},
    };
    for (const auto& c : cases) {
        expectWords(joined(problemsOf([&](View& screen) { screen.addSubview(label(c.shown, {20, 100, 340, 30})); }, data, {id})),
                    c.found, c.shown);
    }
}

// Only an Italian phone's words are held to the tables, which are Italian.
TEST_F(CheckedScreenTest, AnotherLanguagesPhoneLeavesTheWordsUnchecked) {
    speak("en-GB");
    EXPECT_EQ(joined(problemsOf([](View& screen) { screen.addSubview(label("Import a copy", {20, 100, 200, 30})); })), "");
}

// What a presented alert or a screen's own progress overlay covers takes no taps on purpose; a blank button
// that only holds room is no control; the views of a parked side panel are not meant on the screen; a row
// half scrolled out of its list shows what its list lets through.
TEST_F(CheckedScreenTest, ViewsCoveredParkedOrScrolledOnPurposeAreNoProblem) {
    auto screen = showAsRoot<FixtureScreen>();
    std::shared_ptr<FixtureScreen> menu;
    onMain([&] {
        auto list = std::make_shared<ScrollView>();
        list->setFrame({0, 400, 375, 267});
        list->addSubview(label("Documenti", {20, 250, 200, 40}));
        list->addSubview(button("Annulla", {20, 300, 100, 44}));
        screen->view()->addSubview(list);
        menu = ViewController::create<FixtureScreen>();
        screen->view()->addSubview(button("Fine", {20, 300, 100, 44}));
        auto spacer = std::make_shared<Button>(std::string(20, ' '));
        spacer->setFrame({0, 300, 200, 44});
        screen->view()->addSubview(spacer);
        menu->view()->setFrame({-260, 0, 260, 667});
        menu->view()->addSubview(button("Annulla", {10, 100, 100, 44}));
        screen->view()->addSubview(menu->view());
        ProgressOverlay::showOn(*screen->view(), false);
    });
    EXPECT_EQ(joined(picture()), "");
    onMain([&] {
        auto alert = ViewController::create<AlertController>("Errore", "", AlertController::Style::Alert);
        alert->addAction({"Fine", AlertAction::Style::Default, nullptr});
        screen->present(alert, false);
    });
    robot.drain();
    EXPECT_EQ(joined(picture()), "");
}

}  // namespace
}  // namespace tandivo::test
