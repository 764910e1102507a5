// The PDF document viewer's own progress overlay: deferred by 0.3 s, so that a short wait never shows it.
#include <gtest/gtest.h>

#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/progress_overlay.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using platform::ui::PdfDocumentViewController;

// The tests drive only the overlay's show and hide calls, so the viewer is given no real document.
class PdfViewerOverlayTest : public UiTest {
protected:
    void SetUp() override {
        onMain([&] {
            viewer = platform::ui::ViewController::create<PdfDocumentViewController>("absent.pdf");
            application().mainWindow()->setRootViewController(viewer);
        });
        robot.drain();
    }

    // "none" before any show, else "shown" or "hidden", with the overlay's text.
    std::string overlayState() {
        // Stays "none" as long as hud() returns nothing.
        std::string state = "none";
        onMain([&] {
            if (auto hud = viewer->progressOverlay().hud()) state = (hud->hidden() ? "hidden: " : "shown: ") + hud->text();
        });
        return state;
    }

    std::shared_ptr<PdfDocumentViewController> viewer;
};

TEST_F(PdfViewerOverlayTest, TheOverlaySaysUpdatingOnlyOnceThreeTenthsOfASecondHavePassedAndHidesWithItsFade) {
    onMain([&] { viewer->showHUD(); });
    // 299 ms is one short of the 0.3 s delay. The text is already set by then, although the
    // overlay is still hidden.
    robot.advance(299);
    EXPECT_EQ(overlayState(), "hidden: Aggiornamento in corso…");
    robot.advance(1);
    EXPECT_EQ(overlayState(), "shown: Aggiornamento in corso…");
    onMain([&] { viewer->hideHUD(); });
    // A full second gives the fade time to end before the state is read.
    robot.advance(1000);
    EXPECT_EQ(overlayState(), "hidden: Aggiornamento in corso…");
}

TEST_F(PdfViewerOverlayTest, AWaitShorterThanTheDelayNeverShowsItAndANewShowRestartsTheDelay) {
    EXPECT_EQ(overlayState(), "none");
    onMain([&] { viewer->hideHUD(); });
    EXPECT_EQ(overlayState(), "none") << "hiding what was never shown changes nothing";

    onMain([&] { viewer->showHUD("Pagina 1"); });
    robot.advance(200);
    // Hidden after 200 ms, 100 before the overlay was due. The 1000 ms that follow pass that
    // moment, so a show left pending would be seen.
    onMain([&] { viewer->hideHUDWithDuration(0); });
    robot.advance(1000);
    EXPECT_EQ(overlayState(), "hidden: Pagina 1");

    onMain([&] { viewer->showHUD("Pagina 2"); });
    // After the next two steps 400 ms have passed since "Pagina 2" but only 200 since "Pagina 3",
    // so the overlay is still hidden; 100 more complete the 300 of the second show.
    robot.advance(200);
    onMain([&] { viewer->showHUD("Pagina 3"); });
    robot.advance(200);
    EXPECT_EQ(overlayState(), "hidden: Pagina 3") << "the second show starts the 0.3 s again";
    robot.advance(100);
    EXPECT_EQ(overlayState(), "shown: Pagina 3");
}

}  // namespace
}  // namespace tandivo::test
