// The toolkit's own texts follow the Device's language: English on an English Device, Italian on any
// other one.
#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/system_texts.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

class SystemTextsTest : public ScreenTest {};

// Three ways to a system text are checked for each language: the title of a button on screen, an
// item built in code and a text with numbers filled in.
TEST_F(SystemTextsTest, TheBackButtonCancelAndCountersSpeakTheDevicesLanguageAndItalianByDefault) {
    struct Case {
        const char* language;
        const char* back;
        const char* cancel;
        const char* page;
    };
    // Both English regions give English. German and Japanese have no texts of their own here and
    // fall back to Italian, not to English.
    const Case cases[] = {
        {"en-US", "‹ Back", "Cancel", "Page 2 of 7"},
        {"en-GB", "‹ Back", "Cancel", "Page 2 of 7"},
        {"it-IT", "‹ Indietro", "Annulla", "Pagina 2 di 7"},
        {"de-DE", "‹ Indietro", "Annulla", "Pagina 2 di 7"},
        {"ja", "‹ Indietro", "Annulla", "Pagina 2 di 7"},
    };
    for (const Case& c : cases) {
        // The language is set before the screens are built, and each case installs a new
        // navigation, so no title made for the case before is read.
        onMain([&] { ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({c.language})); });
        auto nav = navigationWith(screen("List"));
        install(nav);
        onMain([&] { nav->push(screen("Detail"), false); });
        robot.drain();
        auto back = robot.find<Button>(NavigationBar::kBackIdentifier);
        ASSERT_TRUE(back) << c.language;
        onMain([&] {
            // The button carries the system's word, not "List", the title of the screen it leads
            // back to.
            EXPECT_EQ(back->currentTitle(), c.back) << c.language;
            EXPECT_EQ(BarButtonItem::systemCancel({}).title, c.cancel) << c.language;
            EXPECT_EQ(systemText(SystemText::PageOfPages, 2, 7), c.page) << c.language;
        });
    }
}

// A plain TEST without the fixture, so no Device has been set up to take a language from.
TEST(SystemTexts, WithoutACurrentDeviceTheyAreItalian) {
    EXPECT_EQ(platform::ui::systemText(platform::ui::SystemText::Done), "Fine");
    EXPECT_EQ(platform::ui::systemText(platform::ui::SystemText::ItemOfItems, 1, 3), "1 di 3");
}

}  // namespace
}  // namespace tandivo::test
