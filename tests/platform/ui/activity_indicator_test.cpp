// The spinner as a person sees it: grey by default, so it shows on the light screens most spinners lie on,
// and white on the dark box of the progress overlay.
#include <gtest/gtest.h>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/snapshot.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// The pixels of picture within at whose red part is below 200 (dark on white) or above 200 (light on dark).
int activityIndicatorPixels(const platform::media::Image& picture, Rect at, bool dark) {
    int count = 0;
    for (int y = static_cast<int>(at.minY()); y < static_cast<int>(at.maxY()); ++y) {
        for (int x = static_cast<int>(at.minX()); x < static_cast<int>(at.maxX()); ++x) {
            count += dark ? picture.pixel(x, y).r < 200 : picture.pixel(x, y).r > 200;
        }
    }
    return count;
}

TEST_F(UiTest, ASpinnerShowsOnAWhiteScreenAndOnTheOverlaysDarkBox) {
    onMain([&] {
        auto screen = std::make_shared<View>(Rect{0, 0, 300, 300});
        screen->setBackgroundColor(Color::white());
        auto spinner = std::make_shared<ActivityIndicator>();
        spinner->setFrame({130, 130, 40, 40});
        spinner->startAnimating();
        screen->addSubview(spinner);
        EXPECT_GT(activityIndicatorPixels(Snapshot::render(*screen, 1), spinner->frame(), true), 40);

        // The overlay's box (at least 100 points, in the middle) is dark: its spinner is drawn light on it.
        spinner->stopAnimating();
        auto overlay = ProgressOverlay::showOn(*screen, false);
        overlay->layoutIfNeeded();
        EXPECT_GT(activityIndicatorPixels(Snapshot::render(*screen, 1), {110, 110, 80, 80}, false), 40);
    });
}

}  // namespace
}  // namespace tandivo::test
